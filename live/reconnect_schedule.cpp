/*
 * Gives the wait before each reconnect attempt, doubling per call up to a cap.
 */
#include "live/reconnect_schedule.h"

#include <algorithm>

namespace zelvora {

std::chrono::milliseconds ReconnectSchedule::NextDelay() {
    // The held wait is returned before doubling: 1 s, 2 s, 4 s, 8 s, 16 s, 32 s, then 60 s on.
    const std::chrono::milliseconds delay = next_;
    next_ = std::min(next_ * 2, kLongestDelay);
    return delay;
}

} // namespace zelvora
