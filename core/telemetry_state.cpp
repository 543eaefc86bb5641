#include "telemetry_state.h"

#include <algorithm>
#include <cstring>

namespace zelvora {

void FrameBuffer::PlaceRun(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t n = std::min<std::size_t>(count, kFrameSlots);
    if (n != 0) std::memcpy(slots_.data() + 1, bytes, n);
}

TelemetryRecord* TelemetryState::NewRecord(FrameKind kind) {
    int& count = Count(kind);
    // A full table keeps records 1..1000 as they are; the caller counts the drop.
    if (count >= kTableCapacity) return nullptr;
    ++count;
    TelemetryRecord& record = Table(kind)[static_cast<std::size_t>(count)];
    record.rxTime = currentRxTime;
    return &record;
}

} // namespace zelvora
