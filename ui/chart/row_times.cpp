/*
 * Keeps each row's ReceptionTime in one vector and, for rows whose time is not readable, a short
 * label cut from its text in a second vector ordered by row. Truncate and Reserve keep the two
 * vectors matched. Label, Text and DistinctLabels format times only when asked, using flooring
 * arithmetic so that times before the epoch still land within a day.
 */
#include "row_times.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <unordered_set>

#include "chart_view_rules.h"
#include "core/time_text.h"
#include "reserve_with_room.h"

namespace zelvora {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Rounds towards minus infinity for a positive divisor: FloorDiv(-1500, 1000) is -2, not -1, so
// -1500 ms falls in second -2.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

} // namespace

void RowTimes::Clear() {
    times_.clear();
    unreadable_.clear();
}

void RowTimes::Truncate(int rows) {
    if (rows >= Count()) return;
    times_.resize(static_cast<std::size_t>(std::max(rows, 0)));
    while (!unreadable_.empty() && unreadable_.back().row > rows) unreadable_.pop_back();
}

void RowTimes::Reserve(std::size_t rows) {
    ReserveWithRoom(times_, rows);
    // Replacing an oversized buffer drops its rows, so the labels, which name rows, must go too.
    if (times_.empty()) unreadable_.clear(); // the rule gave a buffer far too large back
}

void RowTimes::AppendUnreadable(std::string_view text) {
    // This is called before the time is pushed, so Count() + 1 is the new row.
    UnreadableLabel label{Count() + 1, 0, {}};
    // A text too short to reach the cut gives an empty label; substr clamps a short tail, and copy
    // keeps at most eight bytes.
    const std::string_view cut = text.size() > kRowLabelFirst ? text.substr(kRowLabelFirst, kRowLabelLength) : std::string_view();
    label.length = static_cast<std::uint8_t>(cut.copy(label.text, sizeof label.text));
    unreadable_.push_back(label);
}

void RowTimes::AppendFrom(const RecordTable& table, int rows) {
    const std::span<const TelemetryRecord> records = table.Records();
    const std::span<const ReceptionTime> times = table.Times();
    Reserve(static_cast<std::size_t>(rows));
    // Starts after the rows already held, so a table that grew is read only for its new rows.
    for (auto row = static_cast<std::size_t>(Count()); row < static_cast<std::size_t>(rows); ++row) {
        const ReceptionTime time = times[row];
        Append(time, time.Readable() ? std::string_view() : std::string_view(records[row].rxTime));
    }
}

std::string RowTimes::Label(int row) const {
    if (row < 1 || row > Count()) return {};
    const ReceptionTime time = Time(row);
    if (time.Readable()) return TimeOfDayText(time);
    // unreadable_ stays sorted by row, because rows are appended in increasing order and Truncate
    // pops from the back, so a binary search finds the row.
    const auto found = std::lower_bound(unreadable_.begin(), unreadable_.end(), row,
                                        [](const UnreadableLabel& label, int r) { return label.row < r; });
    return found != unreadable_.end() && found->row == row ? std::string(found->View()) : std::string();
}

std::string RowTimes::Text(int row) const {
    if (row < 1 || row > Count() || !Time(row).Readable()) return {};
    return ReceptionTimeText(Time(row));
}

std::vector<std::string> RowTimes::DistinctLabels() const {
    std::vector<std::string> labels;
    // Times of day repeat from day to day: a mark per second of the day.
    std::vector<bool> seen(static_cast<std::size_t>(kSecondsPerDay));
    for (const ReceptionTime time : times_) {
        if (!time.Readable()) continue;
        // This is the second of the day: millis 90061000 is second 90061 of day 1, which gives
        // 3661, shown once as 01:01:01.
        const auto second = static_cast<std::size_t>(FloorDiv(time.Millis(), 1000) - FloorDiv(time.Millis(), 1000 * kSecondsPerDay) * kSecondsPerDay);
        if (seen[second]) continue;
        seen[second] = true;
        labels.push_back(TimeOfDayText(time));
    }
    std::unordered_set<std::string_view> others;
    for (const UnreadableLabel& label : unreadable_)
        if (others.insert(label.View()).second) labels.emplace_back(label.View());
    return labels;
}

std::string TimeOfDayText(ReceptionTime time) {
    const std::int64_t seconds = FloorDiv(time.Millis(), 1000);
    const std::int64_t ofDay = seconds - FloorDiv(seconds, kSecondsPerDay) * kSecondsPerDay;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ofDay / 3600), static_cast<int>(ofDay / 60 % 60),
                  static_cast<int>(ofDay % 60));
    return text;
}

std::string ReceptionTimeText(ReceptionTime time) {
    const std::int64_t millis = time.Millis();
    const std::int64_t seconds = FloorDiv(millis, 1000);
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const CivilDate date = CivilFromDays(days);
    const std::string clock = TimeOfDayText(time);
    char text[40];
    // The other form adds milliseconds, which flooring keeps in 0..999: -1500 ms gives second -2
    // and 500 ms.
    if (time.TextForm() == ReceptionTime::Form::Satnogs)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", date.year, date.month, date.day, clock.c_str());
    else
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %s.%03d", date.day, date.month, date.year,
                      clock.c_str(), static_cast<int>(millis - seconds * 1000));
    return text;
}

} // namespace zelvora
