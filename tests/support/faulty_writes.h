// Low-level writes (WriteFn) that fail on purpose, the same way for root as
// for anyone, for the writers' "nothing is lost" tests.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zelvora::testing {

// Every other call is interrupted (EINTR); the others write at most 7 bytes.
inline long ShortAndInterrupted(int fd, const void* data, unsigned long size) {
    static thread_local int call = 0;
    if (++call % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    return static_cast<long>(::write(fd, data, std::min(size, 7ul)));
}

// Writes nothing and reports no error, as a device that takes no more.
inline long NoProgress(int, const void*, unsigned long) { return 0; }

} // namespace zelvora::testing
