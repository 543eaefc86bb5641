// How long to wait before each new attempt to reach a source that was lost:
// 1 s, then twice as long each time, up to 60 s; a connection that brought a
// frame starts the schedule afresh.
#pragma once

#include <chrono>

namespace zelvora {

class ReconnectSchedule {
public:
    static constexpr std::chrono::milliseconds kFirstDelay{1000};
    static constexpr std::chrono::milliseconds kLongestDelay{60000};

    // The wait before the next attempt; each call doubles the next one, up to kLongestDelay.
    std::chrono::milliseconds NextDelay();
    // A good connection (one that brought a whole frame): the next wait is kFirstDelay again.
    void Reset() { next_ = kFirstDelay; }

private:
    std::chrono::milliseconds next_ = kFirstDelay;
};

} // namespace zelvora
