// A KISS TCP server for tests and benchmarks: listens on a loopback address
// (port chosen by the system), takes connections and sends bytes in pieces,
// as a TNC or a software decoder would. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zelvora::testing {

class KissTcpServer {
public:
    // host: "127.0.0.1" or "::1". Ok() is false when it cannot listen there.
    explicit KissTcpServer(const std::string& host, bool listen = true) {
        const bool ipv6 = host.find(':') != std::string::npos;
        listenFd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd_ < 0) return;
        sockaddr_storage address{};
        socklen_t length = 0;
        if (ipv6) {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
            in6->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr);
            length = sizeof *in6;
        } else {
            auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
            in4->sin_family = AF_INET;
            ::inet_pton(AF_INET, host.c_str(), &in4->sin_addr);
            length = sizeof *in4;
        }
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            (listen && ::listen(listenFd_, 4) != 0) ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            Close();
            return;
        }
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~KissTcpServer() {
        DropClient();
        Close();
    }
    KissTcpServer(const KissTcpServer&) = delete;
    KissTcpServer& operator=(const KissTcpServer&) = delete;

    bool Ok() const { return listenFd_ >= 0; }
    int Port() const { return port_; }

    // Takes the next connection; false when none came within the wait.
    bool Accept(std::chrono::milliseconds wait) {
        DropClient();
        pollfd fd{listenFd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return false;
        clientFd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (clientFd_ < 0) return false;
        const int one = 1;
        ::setsockopt(clientFd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return true;
    }

    // Sends bytes [begin, end) in pieces whose sizes come from next(); false when a send fails.
    template <typename NextSize>
    bool Send(const std::uint8_t* begin, const std::uint8_t* end, NextSize next) {
        while (begin < end) {
            std::size_t piece = std::min<std::size_t>(next(), static_cast<std::size_t>(end - begin));
            const ssize_t sent = ::send(clientFd_, begin, piece, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            begin += sent;
        }
        return true;
    }

    // Closes the connection (the peer sees the end of its input).
    void DropClient() {
        if (clientFd_ >= 0) ::close(clientFd_);
        clientFd_ = -1;
    }
    // Stops listening: further connections are refused.
    void Close() {
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
    }

private:
    int listenFd_ = -1;
    int clientFd_ = -1;
    int port_ = 0;
};

} // namespace zelvora::testing
