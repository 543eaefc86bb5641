// The clock that stamps frames a source sends without a time stamp.
#pragma once

#include <cstdint>
#include <functional>

namespace zelvora {

// Milliseconds since 1970-01-01 00:00:00 UTC. Tests inject a fixed one.
using MillisClock = std::function<std::uint64_t()>;

// The computer's clock (UTC).
std::uint64_t SystemClockMillis();

} // namespace zelvora
