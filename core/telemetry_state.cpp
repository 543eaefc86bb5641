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

ReceptionTime ReceptionTime::OfKissMillis(std::uint64_t millis) {
    ReceptionTime time;
    time.packed_ = static_cast<std::int64_t>(millis) * 2;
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

const TelemetryRecord& RecordTable::Record(int n) const {
    static const TelemetryRecord kStartValues;
    if (n < 1 || n > count_) return kStartValues;
    return records_[static_cast<std::size_t>(n)];
}

TelemetryRecord& RecordTable::Add(const std::string& rxTime, ReceptionTime time) {
    ++count_;
    const auto index = static_cast<std::size_t>(count_);
    // The capacity doubles, so growth costs amortised constant time per record.
    if (index >= records_.size()) {
        if (records_.size() == records_.capacity()) GrowTable(records_);
        records_.resize(index + 1);
    }
    GrowTimes(times_, index + 1);
    if (index >= times_.size()) times_.resize(index + 1);
    times_[index] = time;
    TelemetryRecord& record = records_[index];
    record.rxTime = rxTime;
    return record;
}

TelemetryState::TelemetryState() {
    for (RecordTable& table : tables_) table.revision_ = ++lastRevision_;
}

TelemetryRecord* TelemetryState::NewRecord(FrameKind kind) {
    RecordTable& table = tables_[Index(kind)];
    // A full table keeps its records as they are; the caller counts the drop.
    if (maxRecords_ > 0 && table.Count() >= maxRecords_) return nullptr;
    // A time stamp often serves several records: its text is read once.
    if (!rxTimeRead_) {
        rxTimeValue_ = ReceptionTime::Of(rxTime_);
        rxTimeRead_ = true;
    }
    return &table.Add(rxTime_, rxTimeValue_);
}

void TelemetryState::SetRxTime(std::string_view text, ReceptionTime time) {
    rxTime_.assign(text); // reuses the string's storage
    rxTimeValue_ = time;
    rxTimeRead_ = true;
}

void TelemetryState::SetRxTimeText(std::string_view text) {
    if (text == rxTime_) return; // its time is known or still to be read
    rxTime_.assign(text);
    rxTimeRead_ = false;
}

} // namespace zelvora
