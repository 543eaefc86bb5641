/*
 * Merges the STM32 and AVR tables into one list of record references ordered by reception time.
 * TableInOrder keeps each table's records that fall in the range as pairs of sort key and 1-based
 * record number, and sorts them stably only when they are out of order. RecordsInTimeOrder then
 * merges the two lists in one pass.
 */
#include "export/record_order.h"

#include <algorithm>
#include <limits>

namespace zelvora {

namespace {

// The smallest int64, so every unreadable time sorts before every readable one.
constexpr std::int64_t kUnreadable = std::numeric_limits<std::int64_t>::min();

std::int64_t SortKey(ReceptionTime time) { return time.Readable() ? time.Millis() : kUnreadable; }

struct Keyed {
    std::int64_t millis;
    int n;
};

std::vector<Keyed> TableInOrder(const TelemetryState& state, FrameKind kind, const MillisRange& range) {
    std::vector<Keyed> records;
    const auto times = state.Table(kind).Times();
    records.reserve(times.size());
    // Record numbers count from 1: index 0 becomes record 1.
    for (std::size_t i = 0; i < times.size(); ++i)
        if (range.Contains(times[i])) records.push_back({SortKey(times[i]), static_cast<int>(i) + 1});
    const auto earlier = [](const Keyed& a, const Keyed& b) { return a.millis < b.millis; };
    if (!std::is_sorted(records.begin(), records.end(), earlier))
        std::stable_sort(records.begin(), records.end(), earlier);
    return records;
}

} // namespace

bool MillisRange::Contains(std::optional<std::int64_t> millis) const {
    // An unreadable time is in the range only when the range has no start; {no from, to 1000}
    // still holds it.
    if (!millis) return !from;
    return (!from || *millis >= *from) && (!to || *millis < *to);
}

bool MillisRange::Contains(ReceptionTime time) const {
    return Contains(time.Readable() ? std::optional<std::int64_t>(time.Millis()) : std::nullopt);
}

std::vector<RecordRef> RecordsInTimeOrder(const TelemetryState& state, const MillisRange& range, bool stm, bool avr) {
    const std::vector<Keyed> stmRecords = stm ? TableInOrder(state, FrameKind::Stm, range) : std::vector<Keyed>{};
    const std::vector<Keyed> avrRecords = avr ? TableInOrder(state, FrameKind::Avr, range) : std::vector<Keyed>{};
    std::vector<RecordRef> order;
    order.reserve(stmRecords.size() + avrRecords.size());
    auto s = stmRecords.begin();
    auto a = avrRecords.begin();
    while (s != stmRecords.end() || a != avrRecords.end()) {
        // Equal keys take STM first: STM at 500 and AVR at 500 give Stm, then Avr.
        if (a == avrRecords.end() || (s != stmRecords.end() && s->millis <= a->millis))
            order.push_back({FrameKind::Stm, (s++)->n});
        else
            order.push_back({FrameKind::Avr, (a++)->n});
    }
    return order;
}

} // namespace zelvora
