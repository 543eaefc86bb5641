#include "tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace zelvora::cli {
namespace {

// A signal handler can reach nothing but a global: the write end of the pipe.
volatile std::sig_atomic_t gStopPipe = -1;

extern "C" void OnStopSignal(int) {
    const int savedErrno = errno;
    const char byte = 's';
    [[maybe_unused]] const auto written = ::write(gStopPipe, &byte, 1);
    errno = savedErrno;
}

// Waits until fd shows events or stopFd becomes readable; -1 waits without end.
// Returns the events of fd, 0 when stopped or timed out.
short PollWithStop(int fd, short events, int stopFd, int timeoutMs) {
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, events, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    for (;;) {
        const int ready = ::poll(fds, count, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (fds[0].revents & POLLIN) != 0) return 0;
        return fds[1].revents;
    }
}

} // namespace

StopSignals::StopSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    gStopPipe = writeFd_;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    gStopPipe = -1;
    if (readFd_ >= 0) ::close(readFd_);
    if (writeFd_ >= 0) ::close(writeFd_);
}

bool StopSignals::Raised() const {
    pollfd fd{readFd_, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

std::string AddressText(const HostPort& address) {
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

ConnectResult ConnectTcp(const HostPort& address, int stopFd) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    const int resolved = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0) {
        const std::string reason = resolved == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(resolved);
        return {ConnectOutcome::Failed, -1, "cannot find host " + address.host + ": " + reason};
    }
    ConnectResult result{ConnectOutcome::Failed, -1, "cannot connect to " + AddressText(address)};
    int lastError = 0;
    for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        const int fd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                candidate->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int error = ::connect(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            if (PollWithStop(fd, POLLOUT, stopFd, -1) == 0) {
                ::close(fd);
                ::freeaddrinfo(found);
                return {ConnectOutcome::Stopped, -1, {}};
            }
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        }
        if (error == 0) {
            result = {ConnectOutcome::Connected, fd, {}};
            break;
        }
        lastError = error;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (result.outcome == ConnectOutcome::Failed && lastError != 0) result.error += std::string(": ") + std::strerror(lastError);
    return result;
}

bool WaitOrStop(std::chrono::milliseconds delay, int stopFd) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{stopFd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

} // namespace zelvora::cli
