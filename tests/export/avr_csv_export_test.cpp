// The AVR CSV export: every AVR record, each with its own time, whatever the
// STM32 count; the same number text and line ends as the CSV export.
#include "tests/support/csv_bytes.h"

#include <gtest/gtest.h>

#include "core/field_table.h"
#include "export/csv_export.h"
#include "tests/export/crlf_lines.h"

namespace zelvora {
namespace {

using testing::CrLfLines;

constexpr int kFirstAvrField = 31;
constexpr int kAvrFieldCount = kFieldCount - kFirstAvrField; // 14

std::string HeaderLine() {
    std::string header = "time;";
    for (int i = kFirstAvrField; i < kFieldCount; ++i) header += std::string(kFields[static_cast<std::size_t>(i)].caption) + ";";
    return header;
}

TEST(AvrCsvExport, HeaderFromTheCaptionsOfTheAvrFields) {
    int avrFields = 0;
    for (const FieldSpec& field : kFields) avrFields += field.source == FrameKind::Avr ? 1 : 0;
    ASSERT_EQ(avrFields, kAvrFieldCount);
    const TelemetryState empty;
    EXPECT_EQ(testing::CsvBytes(empty, AvrFieldColumns(), '.'), HeaderLine() + "\r\n");
}

// Three AVR records beside one STM32 record: all three are written with their
// own times, in the caller's number style; what the table held before an
// emptying, beyond the count, is not.
TEST(AvrCsvExport, EveryAvrRecordWithItsOwnTime) {
    TelemetryState state;
    for (int n = 1; n <= 4; ++n) state.NewRecord(FrameKind::Avr);
    state.EmptyTable(FrameKind::Avr);
    for (int n = 1; n <= 3; ++n) {
        state.SetRxTimeText("t" + std::to_string(n));
        TelemetryRecord* avr = state.NewRecord(FrameKind::Avr);
        avr->values[31] = n + 0.5;
        avr->values[44] = -n;
        avr->values[0] = 99; // an STM32 field: never written from the AVR table
    }
    state.SetRxTimeText("stm");
    state.NewRecord(FrameKind::Stm);

    const auto lines = CrLfLines(testing::CsvBytes(state, AvrFieldColumns(), ','));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], HeaderLine());
    for (int n = 1; n <= 3; ++n) {
        std::string expected = "t" + std::to_string(n) + ";" + std::to_string(n) + ",5;";
        for (int i = kFirstAvrField + 1; i < kFieldCount - 1; ++i) expected += "0;";
        expected += "-" + std::to_string(n) + ";";
        EXPECT_EQ(lines[static_cast<std::size_t>(n)], expected);
    }
    // The paired CSV ends with the STM32 table: one line of the three AVR records.
    EXPECT_EQ(CrLfLines(testing::CsvBytes(state, AllFieldColumns(), ',')).size(), 2u);
}

// Past the default limit too: as many lines as AVR records.
TEST(AvrCsvExport, LinesFollowTheAvrCountPastAThousand) {
    TelemetryState state;
    state.SetMaxRecords(0);
    for (int n = 1; n <= 2500; ++n) {
        state.SetRxTimeText(std::to_string(n));
        state.NewRecord(FrameKind::Avr)->values[39] = n;
    }
    const auto lines = CrLfLines(testing::CsvBytes(state, AvrFieldColumns(), '.'));
    ASSERT_EQ(lines.size(), 2501u);
    EXPECT_EQ(lines[2500].substr(0, 5), "2500;");
    EXPECT_NE(lines[2500].find(";2500;"), std::string::npos);
}

} // namespace
} // namespace zelvora
