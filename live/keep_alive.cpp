/*
 * Turns TCP keepalive on for one socket and sets its idle time, probe interval and probe count,
 * one option at a time.
 */
#include "live/keep_alive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace zelvora {

std::string EnableKeepAlive(int fd, const KeepAlive& keepAlive) {
    struct Option {
        int level;
        int name;
        int value;
        const char* what;
    };
    const Option options[] = {
        {SOL_SOCKET, SO_KEEPALIVE, 1, "SO_KEEPALIVE"},
        {IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(keepAlive.idle.count()), "TCP_KEEPIDLE"},
        {IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(keepAlive.interval.count()), "TCP_KEEPINTVL"},
        {IPPROTO_TCP, TCP_KEEPCNT, keepAlive.probes, "TCP_KEEPCNT"},
    };
    // Table order holds: a refused TCP_KEEPIDLE leaves SO_KEEPALIVE on and the later options
    // unset, and the message names the refused option.
    for (const Option& option : options)
        if (::setsockopt(fd, option.level, option.name, &option.value, sizeof option.value) != 0)
            return std::string("cannot set ") + option.what + ": " + std::strerror(errno);
    return {};
}

} // namespace zelvora
