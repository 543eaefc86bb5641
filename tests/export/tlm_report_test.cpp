/*
 * Checks the plain-text telemetry report. ShownTextsOf takes the texts out of a RecordView,
 * TlmReportBytes turns them into CRLF-ended lines, and PadRight lines up the captions. The
 * expected report is five header lines followed by one line per kFields entry, 50 lines in all,
 * which leaves 45 field lines. The header lines are a banner, an underline, a blank line, the
 * beacon label and a blank line. Each field line is the caption padded to 20 columns, then ": ",
 * the value text, a space and the unit. The last test runs the whole chain, from records in a
 * TelemetryState through MoveTo to the report.
 */
#include "export/tlm_report.h"

#include <gtest/gtest.h>

#include "core/field_table.h"
#include "tests/export/crlf_lines.h"
#include "tests/support/made_records.h"

namespace zelvora {
namespace {

using testing::CrLfLines;

// A text already at or past the width comes back whole and is never cut. Padding counts bytes, not
// characters: the two-byte last case padded to 4 gains exactly two spaces.
TEST(PadRight, FillsUpToTheWidthAndLeavesLongerTextsWhole) {
    struct Case { std::string text; std::size_t width; std::string expected; };
    for (const Case& c : {Case{"abc", 5, "abc  "}, Case{"", 3, "   "}, Case{"abcde", 5, "abcde"},
                          Case{"abcdefg", 5, "abcdefg"}, Case{"\xB5T", 4, "\xB5T  "}}) {
        EXPECT_EQ(PadRight(c.text, c.width), c.expected) << c.text;
    }
}

// Only fields 0 and 44 get value texts, so the loop also checks the empty-value form of every
// other line through the same concatenation. Field 0's line is then checked again as a literal.
TEST(TlmReport, FiftyLinesOfBannerBeaconAndFields) {
    RecordView view;
    view.valueTexts[0] = "12";
    view.valueTexts[44] = "3,25";
    view.beaconLabel = "ZLV01a";
    const std::string bytes = TlmReportBytes(ShownTextsOf(view));
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const auto lines = CrLfLines(bytes);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0], "Zelvora Telemetry Decoder   by the Zelvora ground-station team");
    // The underline is 52 '=' characters and does not follow the banner's length.
    EXPECT_EQ(lines[1], std::string(52, '='));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "ZLV01a");
    EXPECT_EQ(lines[4], "");
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldSpec& field = kFields[static_cast<std::size_t>(i)];
        const std::string& line = lines[static_cast<std::size_t>(i) + 5];
        EXPECT_EQ(line.substr(0, field.caption.size()), field.caption) << i;
        // Captions are padded to 20 bytes, so the colon always sits at offset 20, which is column
        // 21 counting from one.
        EXPECT_EQ(line.substr(20, 2), ": ") << "colon in column 21: " << line;
        EXPECT_EQ(line.substr(22), view.valueTexts[static_cast<std::size_t>(i)] + " " + std::string(field.unit)) << i;
    }
    EXPECT_EQ(lines[5].substr(22), "12 " + std::string(kFields[0].unit));
}

TEST(TlmReport, EmptyValueBoxesGiveCaptionColonAndTwoSpaces) {
    const auto lines = CrLfLines(TlmReportBytes(ShownTextsOf(RecordView{})));
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[3], "");
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldSpec& field = kFields[static_cast<std::size_t>(i)];
        EXPECT_EQ(lines[static_cast<std::size_t>(i) + 5],
                  PadRight(std::string(field.caption), 20) + ":  " + std::string(field.unit));
    }
}

TEST(TlmReport, FieldThirtyFourShowsMicroTesla) {
    const auto lines = CrLfLines(TlmReportBytes(ShownTextsOf(RecordView{})));
    ASSERT_EQ(lines.size(), 50u);
    const std::string& line = lines[5 + 34];
    ASSERT_GE(line.size(), 3u);
    EXPECT_EQ(line.substr(line.size() - 3), " \xB5T");
}

// Fields 43 and 44 have the same padded captions as fields 27 and 32, so captions are not unique
// within kFields.
TEST(TlmReport, RepeatedCaptionsOfResetFields) {
    const auto lines = CrLfLines(TlmReportBytes(ShownTextsOf(RecordView{})));
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[5 + 43].substr(0, 20), lines[5 + 27].substr(0, 20));
    EXPECT_EQ(lines[5 + 44].substr(0, 20), lines[5 + 32].substr(0, 20));
    EXPECT_EQ(lines[5 + 43].substr(0, 10), "Reset Flag");
    EXPECT_EQ(lines[5 + 44].substr(0, 11), "Reset Count");
}

// The report shows the texts of the record on show, two-decimal fields with
// the caller's separator, as the record view formats them.
TEST(TlmReport, ShowsTheRecordViewsTexts) {
    // Finds the first STM field shown with two decimals. The assertion below stops the test when
    // kFields holds none.
    int twoDecimalField = -1;
    for (const FieldSpec& field : kFields) {
        if (field.format == DisplayFormat::TwoDecimals && field.source == FrameKind::Stm) {
            twoDecimalField = field.index;
            break;
        }
    }
    ASSERT_GE(twoDecimalField, 0);
    TelemetryState state;
    // One filler record in each table puts the records added next at position 2, the position
    // MoveTo selects below.
    testing::FillTable(state, FrameKind::Stm, 1);
    testing::FillTable(state, FrameKind::Avr, 1);
    // 1.005 is stored as a binary double close to that value. The expected "1,01" pins down how
    // the view rounds a value near a rounding edge.
    testing::AddRecord(state, FrameKind::Stm).values[static_cast<std::size_t>(twoDecimalField)] = 1.005;
    testing::AddRecord(state, FrameKind::Avr).beaconText = "ABCDEF";
    RecordView view;
    // MoveTo must succeed before the texts are read; ',' is the decimal separator the view is
    // asked to use.
    ASSERT_TRUE(view.MoveTo(2, state, ','));
    const ShownTexts shown = ShownTextsOf(view);
    EXPECT_EQ(shown.values[static_cast<std::size_t>(twoDecimalField)], "1,01");
    EXPECT_EQ(shown.beacon, view.beaconLabel);
    const auto lines = CrLfLines(TlmReportBytes(shown));
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[3], view.beaconLabel);
    // The value is found between ": " and the space before the unit, so the match can only come
    // from the field's own line.
    EXPECT_NE(lines[static_cast<std::size_t>(5 + twoDecimalField)].find(": 1,01 "), std::string::npos);
}

} // namespace
} // namespace zelvora
