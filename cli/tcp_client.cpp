/*
 * Makes the live run's TCP connection so that a stop signal can cut every wait short. StopSignals
 * installs SIGINT and SIGTERM handlers that write a byte into a self-pipe. The pipe's read end is
 * the stop descriptor that PollWithStop, LookUpOrStop, ConnectTcp and WaitOrStop watch beside
 * their own descriptor. ConnectTcp resolves the host on a detached thread, then tries each address
 * with a non-blocking connect, keeping the last error for the failure message.
 */
#include "tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace zelvora::cli {
namespace {

// A signal handler can reach nothing but a global: the write end of the pipe.
volatile std::sig_atomic_t gStopPipe = -1;

extern "C" void OnStopSignal(int) {
    // errno is saved and restored because write may change it under the interrupted code. A failed
    // write (a full non-blocking pipe, or gStopPipe at -1) is ignored, since one unread byte
    // already marks the stop.
    const int savedErrno = errno;
    const char byte = 's';
    [[maybe_unused]] const auto written = ::write(gStopPipe, &byte, 1);
    errno = savedErrno;
}

// Waits until fd shows events or stopFd becomes readable; -1 waits without end.
// Returns the events of fd, 0 when stopped or timed out.
short PollWithStop(int fd, short events, int stopFd, int timeoutMs) {
    // The stop descriptor comes first, and a stop wins over fd's events; with fd negative, only
    // the stop pipe is polled.
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, events, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    for (;;) {
        const int ready = ::poll(fds, count, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        // A timeout or a poll error also gives 0. The stop byte is never read, so every later wait
        // sees it too.
        if (ready <= 0 || (fds[0].revents & POLLIN) != 0) return 0;
        return fds[1].revents;
    }
}

// What a lookup thread hands over: the result, and a pipe that becomes
// readable once it is there. Shared, because a run stopped during the
// lookup leaves the thread to finish alone.
struct PendingLookup {
    std::mutex mutex;
    HostLookup result;
    int readFd = -1;
    int writeFd = -1;
    // The descriptors close when the last owner drops the shared state, which may be the detached
    // thread after the caller has returned.
    ~PendingLookup() {
        if (readFd >= 0) ::close(readFd);
        if (writeFd >= 0) ::close(writeFd);
    }
};

// Runs the lookup on a thread of its own: getaddrinfo cannot be interrupted,
// and a name server that does not answer would hold a stop signal up for
// seconds. nullopt when stopFd became readable first.
std::optional<HostLookup> LookUpOrStop(const HostPort& address, const Resolver& resolve, int stopFd) {
    auto pending = std::make_shared<PendingLookup>();
    int fds[2];
    // Without a pipe the lookup runs here and cannot be stopped.
    if (::pipe2(fds, O_CLOEXEC) != 0) return resolve(address);
    pending->readFd = fds[0];
    pending->writeFd = fds[1];
    try {
        // The thread holds its own copies of pending, address and resolve, so it can outlive this
        // call.
        std::thread([pending, address, resolve] {
            HostLookup result = resolve(address);
            {
                const std::lock_guard<std::mutex> lock(pending->mutex);
                pending->result = std::move(result);
            }
            const char done = 'd';
            [[maybe_unused]] const auto written = ::write(pending->writeFd, &done, 1);
        }).detach();
    } catch (const std::system_error&) {
        return resolve(address); // no thread to be had: look up here
    }
    // On a stop this returns at once and leaves the thread running; its result is then dropped.
    if (PollWithStop(pending->readFd, POLLIN, stopFd, -1) == 0) return std::nullopt;
    // The lock pairs with the thread's, so result is read only after it was fully stored.
    const std::lock_guard<std::mutex> lock(pending->mutex);
    return std::move(pending->result);
}

} // namespace

StopSignals::StopSignals() {
    int fds[2];
    // When no pipe can be had, no handler is installed and Fd() stays -1.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    // gStopPipe is set before the handlers are installed, so the first signal already finds the
    // pipe.
    gStopPipe = writeFd_;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals() {
    // Default handlers come back before the pipe closes, so a late signal ends the program rather
    // than writing to a closed descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    gStopPipe = -1;
    if (readFd_ >= 0) ::close(readFd_);
    if (writeFd_ >= 0) ::close(writeFd_);
}

bool StopSignals::Raised() const {
    pollfd fd{readFd_, POLLIN, 0};
    // A zero timeout only checks; the byte stays in the pipe, so Raised keeps returning true.
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;
}

std::string AddressText(const HostPort& address) {
    // Any colon marks IPv6; for example, host ::1 with port 8001 gives [::1]:8001.
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

HostLookup ResolveHost(const HostPort& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV fits the decimal port string; AI_ADDRCONFIG drops address families the
    // machine has no address for.
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    const int resolved = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
    HostLookup lookup;
    if (resolved != 0) {
        // For EAI_SYSTEM the reason is in errno, not in gai_strerror.
        const std::string reason = resolved == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(resolved);
        lookup.error = "cannot find host " + address.host + ": " + reason;
        return lookup;
    }
    for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
        // An address too long for sockaddr_storage is skipped rather than copied.
        if (candidate->ai_addrlen > sizeof(sockaddr_storage)) continue;
        PeerAddress peer;
        std::memcpy(&peer.address, candidate->ai_addr, candidate->ai_addrlen);
        peer.length = candidate->ai_addrlen;
        lookup.addresses.push_back(peer);
    }
    ::freeaddrinfo(found);
    return lookup;
}

ConnectResult ConnectTcp(const HostPort& address, int stopFd, const Resolver& resolve, const KeepAlive& keepAlive) {
    const std::optional<HostLookup> lookup = LookUpOrStop(address, resolve, stopFd);
    if (!lookup) return {ConnectOutcome::Stopped, -1, {}, {}};
    if (lookup->addresses.empty())
        return {ConnectOutcome::Failed, -1, lookup->error.empty() ? "cannot find host " + address.host : lookup->error, {}};
    ConnectResult result{ConnectOutcome::Failed, -1, "cannot connect to " + AddressText(address), {}};
    int lastError = 0;
    for (const PeerAddress& candidate : lookup->addresses) {
        const int fd = ::socket(candidate.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // A non-blocking connect usually gives EINPROGRESS; once the socket is writable, SO_ERROR
        // tells whether it connected.
        int error = ::connect(fd, reinterpret_cast<const sockaddr*>(&candidate.address), candidate.length) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            if (PollWithStop(fd, POLLOUT, stopFd, -1) == 0) {
                ::close(fd);
                return {ConnectOutcome::Stopped, -1, {}, {}};
            }
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        }
        if (error == 0) {
            // EnableKeepAlive's warning never stops the connection; it is only passed on.
            result = {ConnectOutcome::Connected, fd, {}, EnableKeepAlive(fd, keepAlive)};
            break;
        }
        lastError = error;
        ::close(fd);
    }
    // The result reads like "cannot connect to host:8001: Connection refused", with the error of
    // the last address tried.
    if (result.outcome == ConnectOutcome::Failed && lastError != 0) result.error += std::string(": ") + std::strerror(lastError);
    return result;
}

bool WaitOrStop(std::chrono::milliseconds delay, int stopFd) {
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        // The time left is recomputed from a steady deadline each pass, so EINTR retries don't
        // stretch the delay.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{stopFd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        // A stop byte returns true without being consumed.
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

} // namespace zelvora::cli
