// The records of both tables as one sequence in reception time order, for the
// outputs that mix the frame kinds line by line (the field extract, the
// InfluxDB points).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/telemetry_state.h"

namespace zelvora {

struct RecordRef {
    FrameKind kind;
    int n; // record n (1..Count) of the kind's table
    friend bool operator==(RecordRef, RecordRef) = default;
};

// Reception times t with from <= t < to (milliseconds since 1970, UTC); an
// open end takes everything on that side. A time that cannot be read lies
// before every other and in no range with a start, as in the archive.
struct MillisRange {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    bool Contains(ReceptionTime time) const;
    bool Contains(std::optional<std::int64_t> millis) const;
};

// The records of the chosen tables within range, ordered by reception time;
// at equal times STM32 records come before AVR records, and records of one
// table keep their table order (a file load's records are mostly in order
// already, so this costs a check, not a sort).
std::vector<RecordRef> RecordsInTimeOrder(const TelemetryState& state, const MillisRange& range, bool stm = true,
                                          bool avr = true);

} // namespace zelvora
