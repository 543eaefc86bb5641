// The CSV exports made as they are written: every line reaches the sink once,
// in order, in pieces of bounded size, whatever the number of records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/csv_export.h"
#include "tests/export/crlf_lines.h"
#include "tests/support/made_records.h"

namespace zelvora {
namespace {

using testing::CrLfLines;

std::string TimeOf(int record) { return "2024-05-28 16:" + std::to_string(100000 + record); }

struct StreamCase {
    const char* name;
    FrameKind kind; // the table whose records make the lines
    const CsvColumns& columns;
};

class StreamedExport : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamedExport, EveryLineOnceInBoundedPieces) {
    const StreamCase& c = GetParam();
    // A count whose lines fill several pieces, and counts at the edges.
    for (const int count : {0, 1, 4000}) {
        TelemetryState state;
        state.SetMaxRecords(0);
        for (int i = 1; i <= count; ++i) testing::AddRecord(state, c.kind, TimeOf(i)).values.fill(i + 0.25);

        std::vector<std::string> pieces;
        WriteCsv(state, c.columns, '.', [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
        std::string whole;
        for (const std::string& piece : pieces) {
            EXPECT_FALSE(piece.empty()) << c.name;
            // A piece ends with a whole line and holds at most one line past the bound.
            EXPECT_LT(piece.size(), SinkBuffer::kBytes + 1024) << c.name;
            EXPECT_EQ(piece.substr(piece.size() - 2), "\r\n") << c.name;
            whole += piece;
        }
        if (count == 4000) {
            EXPECT_GT(pieces.size(), 2u) << c.name;
        }

        const auto lines = CrLfLines(whole);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(count) + 1) << c.name << " " << count;
        EXPECT_EQ(lines[0].rfind("time;", 0), 0u) << c.name;
        for (int i = 1; i <= count; ++i)
            ASSERT_EQ(lines[static_cast<std::size_t>(i)].rfind(TimeOf(i) + ";" + std::to_string(i) + ".25;", 0), 0u)
                << c.name << " line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, StreamedExport,
                         ::testing::Values(StreamCase{"csv", FrameKind::Stm, AllFieldColumns()},
                                           StreamCase{"avr_csv", FrameKind::Avr, AvrFieldColumns()}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zelvora
