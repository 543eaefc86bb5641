#include "export/csv_export.h"
#include "tests/support/csv_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/field_table.h"
#include "tests/export/crlf_lines.h"
#include "tests/support/made_records.h"

namespace zelvora {
namespace {

using testing::CrLfLines;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    std::size_t end;
    while ((end = line.find(';', start)) != std::string::npos) {
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, line.size()) << "every field is followed by ';': " << line;
    return fields;
}

// The line of one record when every value but those given is 0.
std::string LineOf(const std::string& time, const std::map<int, std::string>& texts) {
    std::string line = time + ";";
    for (int i = 0; i < kFieldCount; ++i) {
        const auto found = texts.find(i);
        line += (found == texts.end() ? std::string("0") : found->second) + ";";
    }
    return line;
}

TEST(CsvExport, HeaderAloneWithoutStmRecords) {
    TelemetryState state;
    testing::FillTable(state, FrameKind::Avr, 3); // AVR records alone are not written
    const std::string bytes = testing::CsvBytes(state, AllFieldColumns(), '.');
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const auto lines = CrLfLines(bytes);
    ASSERT_EQ(lines.size(), 1u);
    const auto header = Fields(lines[0]);
    ASSERT_EQ(header.size(), 46u);
    EXPECT_EQ(header[0], "time");
    for (int i = 0; i < kFieldCount; ++i) EXPECT_EQ(header[static_cast<std::size_t>(i) + 1], kFields[static_cast<std::size_t>(i)].caption);
    // Fields 43 and 44 repeat the captions of fields 27 and 32.
    EXPECT_EQ(std::count(header.begin(), header.end(), "Reset Flag"), 2);
    EXPECT_EQ(std::count(header.begin(), header.end(), "Reset Count"), 2);
}

TEST(CsvExport, RecordsPairedByIndexWithTheCallersSeparator) {
    TelemetryState state;
    // AVR record 3 lies above the AVR count: an earlier, larger load left
    // values there, which belong to that load and are not written.
    testing::FillTable(state, FrameKind::Avr, 2);
    testing::AddRecord(state, FrameKind::Avr).values[40] = -0.5;
    testing::AddRecord(state, FrameKind::Avr).values[40] = 8; // above the STM32 count: not written
    state.EmptyTable(FrameKind::Avr);
    TelemetryRecord& avr = testing::AddRecord(state, FrameKind::Avr);
    avr.values[31] = 0.25;
    avr.values[44] = 1234567;
    avr.values[0] = 77; // not an AVR field
    TelemetryRecord& first = testing::AddRecord(state, FrameKind::Stm, "2024-05-28 16:19:37");
    first.values[0] = 1.5;
    first.values[30] = -2;
    first.values[31] = 99; // not an STM field: never written from the STM table
    // An empty time gives a line starting with ";".
    testing::AddRecord(state, FrameKind::Stm, "").values[5] = 0.1;
    testing::AddRecord(state, FrameKind::Stm, "t3");

    const auto lines = CrLfLines(testing::CsvBytes(state, AllFieldColumns(), ','));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], LineOf("2024-05-28 16:19:37", {{0, "1,5"}, {30, "-2"}, {31, "0,25"}, {44, "1234567"}}));
    EXPECT_EQ(lines[2], LineOf("", {{5, "0,1"}}));
    EXPECT_EQ(lines[2].substr(0, 1), ";");
    EXPECT_EQ(lines[3], LineOf("t3", {}));
}

TEST(CsvExport, PointSeparatorAndGeneralTextWithoutTrailingZeros) {
    TelemetryState state;
    TelemetryRecord& record = testing::AddRecord(state, FrameKind::Stm);
    record.values[1] = 2.50;
    record.values[2] = 1.0 / 3.0;
    record.values[3] = 100;
    const auto lines = CrLfLines(testing::CsvBytes(state, AllFieldColumns(), '.'));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], LineOf("", {{1, "2.5"}, {2, "0.333333333333333"}, {3, "100"}}));
}

TEST(CsvExport, ThousandRecordsGiveThousandDataLines) {
    TelemetryState state;
    for (int n = 1; n <= kTableCapacity; ++n) testing::AddRecord(state, FrameKind::Stm, std::to_string(n));
    const auto lines = CrLfLines(testing::CsvBytes(state, AllFieldColumns(), '.'));
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[1].substr(0, 2), "1;");
    EXPECT_EQ(lines[1000].substr(0, 5), "1000;");
    for (const auto& line : lines) ASSERT_EQ(Fields(line).size(), 46u);
}

} // namespace
} // namespace zelvora
