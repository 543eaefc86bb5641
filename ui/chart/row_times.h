// The reception times of a drawing's rows as the chart keeps them between
// drawings: the engine's ReceptionTime of each row (eight bytes), and for the
// rows whose text is no time the label cut from the text. A million rows
// cost one buffer rather than a million strings, nothing is read from the
// records after the drawing, and labels and tool tip texts are made when shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/telemetry_state.h"

namespace zelvora {

class RowTimes {
public:
    void Clear();
    // Keeps rows 1..rows.
    void Truncate(int rows);
    // Room for `rows` rows; the room stays when the rows are cleared.
    void Reserve(std::size_t rows);
    // The next row: its time, and its text for the label when the time is not readable.
    void Append(ReceptionTime time, std::string_view text) {
        if (!time.Readable()) AppendUnreadable(text);
        times_.push_back(time);
    }
    // Rows Count() + 1..rows from the table's records: their times as the
    // engine read them when it made the records, and the texts that are no time.
    void AppendFrom(const RecordTable& table, int rows);
    int Count() const { return static_cast<int>(times_.size()); }
    // Row `row` (from 1, within 1..Count()).
    ReceptionTime Time(int row) const { return times_[static_cast<std::size_t>(row - 1)]; }
    double Seconds(int row) const { return Time(row).Seconds(); }
    // Characters 12..19 of the row's text, the time of day hh:mm:ss; empty
    // outside 1..Count().
    std::string Label(int row) const;
    // The row's whole text when its time is readable, as the reader wrote it.
    std::string Text(int row) const;
    // Every label of the rows, each once.
    std::vector<std::string> DistinctLabels() const;

private:
    void AppendUnreadable(std::string_view text);

    struct UnreadableLabel {
        int row;
        std::uint8_t length;
        char text[8];
        std::string_view View() const { return {text, length}; }
    };
    std::vector<ReceptionTime> times_;
    std::vector<UnreadableLabel> unreadable_; // in row order
};

// "hh:mm:ss" of a readable time.
std::string TimeOfDayText(ReceptionTime time);
// The text a reader writes for a readable time, in the form it was read from.
std::string ReceptionTimeText(ReceptionTime time);

} // namespace zelvora
