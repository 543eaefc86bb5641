// Records made as the decoders make them, through NewRecord, for tests that
// need tables of a given content without frames to decode.
#pragma once

#include <stdexcept>
#include <string_view>

#include "core/telemetry_state.h"

namespace zelvora::testing {

// The next record of the kind's table, received at `rxTime`; its values are
// the caller's to set.
inline TelemetryRecord& AddRecord(TelemetryState& state, FrameKind kind, std::string_view rxTime = {}) {
    state.SetRxTimeText(rxTime);
    TelemetryRecord* record = state.NewRecord(kind);
    if (record == nullptr) throw std::logic_error("the table is full");
    return *record;
}

// Adds records of start values until the table holds `count`.
inline void FillTable(TelemetryState& state, FrameKind kind, int count) {
    while (state.Count(kind) < count) AddRecord(state, kind, state.RxTime());
}

// Record n (1..count) changed behind the state's back, as no part of the
// program does: for tests that show a reader of the table keeps what it read.
inline TelemetryRecord& ChangedBehindTheStatesBack(TelemetryState& state, FrameKind kind, int n) {
    if (n < 1 || n > state.Count(kind)) throw std::logic_error("no such record");
    return const_cast<TelemetryRecord&>(state.Record(kind, n));
}

} // namespace zelvora::testing
