#include "telemetry_state.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/kernels.h"
#include "core/time_text.h"

namespace zelvora {

namespace {

// Moves a full table into storage of twice its size. The new storage is
// advised to use large pages before the records are moved in: a table of
// millions of records would otherwise pay a fault for every 4 KiB it touches,
// which costs more than the moves themselves.
void GrowTable(std::vector<TelemetryRecord>& table) {
    std::vector<TelemetryRecord> bigger;
    bigger.reserve(std::max<std::size_t>(2 * table.capacity(), 16));
    kernels::AdviseLargePages(bigger.data(), bigger.capacity() * sizeof(TelemetryRecord));
    bigger.insert(bigger.end(), std::make_move_iterator(table.begin()), std::make_move_iterator(table.end()));
    table.swap(bigger);
}

// Makes room for record n's time; the column grows as the table does.
void GrowTimes(std::vector<ReceptionTime>& times, std::size_t size) {
    if (size <= times.capacity()) return;
    std::vector<ReceptionTime> bigger;
    bigger.reserve(std::max<std::size_t>(2 * times.capacity(), 1024));
    kernels::AdviseLargePages(bigger.data(), bigger.capacity() * sizeof(ReceptionTime));
    bigger.insert(bigger.end(), times.begin(), times.end());
    times.swap(bigger);
}

} // namespace

ReceptionTime ReceptionTime::Of(const std::string& text) {
    const std::optional<double> seconds = EpochSecondsOfTimeText(text);
    ReceptionTime time;
    if (!seconds) return time;
    // Whole milliseconds: a double holds them exactly at any readable date.
    const auto millis = static_cast<std::int64_t>(std::llround(*seconds * 1000.0));
    time.packed_ = millis * 2 + (text.size() == kTimeTextLength ? 0 : 1);
    return time;
}

ReceptionTime::Form ReceptionTime::TextForm() const {
    if (!Readable()) return Form::None;
    return (packed_ & 1) != 0 ? Form::Satnogs : Form::Kiss;
}

void FrameBuffer::PlaceRun(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t n = std::min<std::size_t>(count, kFrameSlots);
    if (n != 0) std::memcpy(slots_.data() + 1, bytes, n);
}

std::optional<int> ParseRecordLimit(std::string_view text) {
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > INT_MAX) value = INT_MAX;
    }
    return static_cast<int>(value);
}

const TelemetryRecord& TelemetryState::Record(FrameKind kind, int n) const {
    static const TelemetryRecord kStartValues;
    const std::vector<TelemetryRecord>& table = Table(kind);
    if (n < 1 || static_cast<std::size_t>(n) >= table.size()) return kStartValues;
    return table[static_cast<std::size_t>(n)];
}

int TelemetryState::KnownTimes(FrameKind kind) const {
    return std::min(Count(kind), static_cast<int>(Times(kind).size()) - 1);
}

TelemetryRecord& TelemetryState::MutableRecord(FrameKind kind, int n) {
    std::vector<TelemetryRecord>& table = Table(kind);
    const std::size_t index = static_cast<std::size_t>(n < 1 ? 1 : n);
    NewRevision(kind);
    std::vector<ReceptionTime>& times = kind == FrameKind::Stm ? stmTimes : avrTimes;
    if (times.size() > index) times.resize(index);
    if (index >= table.size()) table.resize(index + 1);
    return table[index];
}

TelemetryRecord* TelemetryState::NewRecord(FrameKind kind) {
    int& count = Count(kind);
    // A full table keeps its records as they are; the caller counts the drop.
    if (maxRecords > 0 && count >= maxRecords) return nullptr;
    ++count;
    std::vector<TelemetryRecord>& table = Table(kind);
    // The capacity doubles, so growth costs amortised constant time per record.
    if (static_cast<std::size_t>(count) >= table.size()) {
        if (table.size() == table.capacity()) GrowTable(table);
        table.resize(static_cast<std::size_t>(count) + 1);
    }
    TelemetryRecord& record = table[static_cast<std::size_t>(count)];
    record.rxTime = currentRxTime;
    NoteTime(kind, count);
    // The count was set back other than by EmptyTable: this record was there before.
    int& seen = kind == FrameKind::Stm ? stmCountSeen_ : avrCountSeen_;
    if (count <= seen) NewRevision(kind);
    seen = count;
    return &record;
}

void TelemetryState::NewRevision(FrameKind kind) {
    (kind == FrameKind::Stm ? stmRevision : avrRevision) = NewTableRevision();
    (kind == FrameKind::Stm ? stmCountSeen_ : avrCountSeen_) = Count(kind);
}

void TelemetryState::NoteTime(FrameKind kind, int n) {
    std::vector<ReceptionTime>& times = kind == FrameKind::Stm ? stmTimes : avrTimes;
    const auto index = static_cast<std::size_t>(n);
    if (times.size() < index) return; // a record before it was handed out for writing
    if (currentRxTime != readRxTime_) {
        readRxTime_ = currentRxTime;
        readTime_ = ReceptionTime::Of(currentRxTime);
    }
    GrowTimes(times, index + 1);
    times.resize(index + 1);
    times[index] = readTime_;
}

} // namespace zelvora
