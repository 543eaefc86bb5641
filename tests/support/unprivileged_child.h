// Permission checks do not apply to root, and CI runs the tests as root. A
// test of what happens when a user may not read or write a file therefore
// runs its body in a child process that has given up root first (user and
// group nobody), so the check is made as for any user.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace zelvora::testing {

inline constexpr uid_t kNobody = 65534;
inline constexpr int kCannotDropRoot = 77;

// Runs body in a forked child, as user nobody when the test runs as root.
// The child's failed expectations are printed by the child and fail the
// test here through its exit status. Create temporary files inside body:
// a folder made by root before the call may be closed to nobody.
inline void RunAsUnprivilegedUser(const std::function<void()>& body) {
    std::fflush(nullptr); // no buffered output written twice
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kCannotDropRoot);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kCannotDropRoot)
        GTEST_SKIP() << "root cannot switch to user nobody here (no CAP_SETUID), and root passes every permission check";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

} // namespace zelvora::testing
