#include "live/wall_clock.h"

#include <chrono>

namespace zelvora {

std::uint64_t SystemClockMillis() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // A clock set before 1970 stamps 01.01.1970 rather than a date far in the future.
    return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

} // namespace zelvora
