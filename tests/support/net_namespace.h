// A network of its own for one test: a forked child enters a new network
// namespace (a user namespace too when it is not root), brings its loopback
// up and runs the test's body there, so the body may drop a peer's packets
// or answer name lookups without touching the machine's network or files.
// As with RunAsUnprivilegedUser, the child's failed expectations are printed
// by the child and fail the test through its exit status; a machine that
// cannot make the namespace skips the test, naming what it lacks.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace zelvora::testing {

inline constexpr int kNoNamespace = 78;

namespace detail {

inline bool WriteProcFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Enters the namespaces (network, and mounts when asked); empty, or what failed.
inline std::string EnterNamespaces(bool ownMounts) {
    const int kinds = CLONE_NEWNET | (ownMounts ? CLONE_NEWNS : 0);
    if (::unshare(kinds) != 0) {
        // Without CAP_SYS_ADMIN: a user namespace in which this user is root.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(kinds | CLONE_NEWUSER) != 0)
            return std::string("cannot make a network namespace (unshare: ") + std::strerror(errno) + ")";
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "cannot map this user into a user namespace";
    }
    // Mounts made here stay here.
    if (ownMounts && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (fd >= 0) ::close(fd);
    if (!up) return "cannot bring the namespace's loopback up";
    return {};
}

} // namespace detail

// Runs body in a forked child inside a network namespace of its own
// (loopback up; with ownMounts, mounts of its own too, so that it may bind
// files over /etc). body returns an empty text, or why the machine cannot
// do what the test needs (the test is then skipped with that reason).
inline void RunInNetworkNamespace(const std::function<std::string()>& body, bool ownMounts = false) {
    int reasonPipe[2];
    ASSERT_EQ(::pipe2(reasonPipe, O_CLOEXEC), 0);
    std::fflush(nullptr); // no buffered output written twice
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        ::close(reasonPipe[0]);
        std::string missing = detail::EnterNamespaces(ownMounts);
        if (missing.empty()) missing = body();
        std::fflush(nullptr);
        if (!missing.empty()) {
            [[maybe_unused]] const auto written = ::write(reasonPipe[1], missing.data(), missing.size());
            ::_exit(kNoNamespace);
        }
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(reasonPipe[1]);
    std::string reason;
    char buffer[256];
    for (ssize_t got; (got = ::read(reasonPipe[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, got);
    ::close(reasonPipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << reason;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

// Runs a command in the namespace (as std::system does); true when it exited 0.
inline bool Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Drops every TCP packet sent to the port, in this namespace only: to the
// peer that sent them the other end has vanished (no reset, no answer).
// The local table's rule is moved after the drop, which loopback needs.
// Empty, or what the machine lacks.
inline std::string DropTcpTo(int port) {
    if (!Shell("command -v ip >/dev/null")) return "no ip command (iproute2) to drop the packets";
    if (!Shell("ip rule add pref 100 lookup local && ip rule del pref 0 && ip rule add pref 10 ipproto tcp dport " +
               std::to_string(port) + " blackhole"))
        return "ip rule cannot drop packets here (no policy routing)";
    return {};
}

} // namespace zelvora::testing
