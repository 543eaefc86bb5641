// InfluxDB line protocol: escaping as the reference asks, the beacon's bytes
// as UTF-8, values InfluxDB refuses left out and counted, and each record's
// source and station as tags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/field_table.h"
#include "export/influx_lines.h"

namespace zelvora {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Part { Measurement, Key, String };

struct EscapeCase {
    const char* name;
    Part part;
    std::string text;
    std::string expected;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class InfluxEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(InfluxEscaping, AsTheReferenceAsks) {
    const EscapeCase& c = GetParam();
    std::string out = "x";
    if (c.part == Part::Measurement) AppendInfluxMeasurement(c.text, out);
    else if (c.part == Part::Key) AppendInfluxKey(c.text, out);
    else AppendInfluxString(c.text, out);
    EXPECT_EQ(out, "x" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Export, InfluxEscaping,
    ::testing::Values(
        EscapeCase{"measurement_plain", Part::Measurement, "zelvora", "zelvora"},
        // A measurement escapes commas and spaces; an equals sign is its own.
        EscapeCase{"measurement_specials", Part::Measurement, "a b,c=d", "a\\ b\\,c=d"},
        EscapeCase{"key_plain", Part::Key, "battery_voltage_tx", "battery_voltage_tx"},
        EscapeCase{"key_space", Part::Key, "OK 0ZV", "OK\\ 0ZV"},
        EscapeCase{"key_comma", Part::Key, "Brno,CZ", "Brno\\,CZ"},
        EscapeCase{"key_equals", Part::Key, "a=b", "a\\=b"},
        EscapeCase{"key_all_three_in_a_row", Part::Key, " ,=", "\\ \\,\\="},
        // A quote needs no escape in a tag; a backslash stays unless it would
        // escape what follows it.
        EscapeCase{"key_quote", Part::Key, "say\"hi", "say\"hi"},
        EscapeCase{"key_backslash_inside", Part::Key, "a\\b", "a\\b"},
        EscapeCase{"key_backslash_before_space", Part::Key, "a\\ b", "a\\\\\\ b"},
        // No form of a final backslash parses (it would escape the separator).
        EscapeCase{"key_backslash_at_end", Part::Key, "dl0\\", "dl0\xEF\xBF\xBD"},
        EscapeCase{"key_line_feed", Part::Key, "a\nb\r", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        // Station names are kept as given (UTF-8 from a terminal or an API).
        EscapeCase{"key_utf8_as_is", Part::Key, "Plze\xC5\x88", "Plze\xC5\x88"},
        EscapeCase{"string_plain", Part::String, "ZELVRA", "\"ZELVRA\""},
        EscapeCase{"string_empty", Part::String, "", "\"\""},
        EscapeCase{"string_quote", Part::String, "a\"b", "\"a\\\"b\""},
        EscapeCase{"string_backslash", Part::String, "a\\b\\", "\"a\\\\b\\\\\""},
        // Spaces, commas and equals signs need nothing inside quotes.
        EscapeCase{"string_space_comma_equals", Part::String, "a b,c=d", "\"a b,c=d\""},
        // The beacon's bytes are ISO-8859-1; line protocol is UTF-8.
        EscapeCase{"string_latin1", Part::String, "Z\xE9L\xFF\x80", "\"Z\xC3\xA9L\xC3\xBF\xC2\x80\""},
        EscapeCase{"string_line_feed", Part::String, "a\r\nb", "\"a\xEF\xBF\xBD\xEF\xBF\xBD" "b\""},
        EscapeCase{"string_nul_kept", Part::String, std::string("a\0b", 3), std::string("\"a\0b\"", 5)}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TelemetryRecord RecordOf(FrameKind kind, double value) {
    TelemetryRecord record;
    for (const FieldSpec& field : kFields)
        if (field.source == kind) record.values[static_cast<std::size_t>(field.index)] = value;
    return record;
}

std::string PointOf(FrameKind kind, const TelemetryRecord& record, const InfluxReception& reception,
                    InfluxCounts& counts) {
    std::string out;
    const bool written = AppendInfluxPoint(kind, record, reception, counts, out);
    EXPECT_EQ(written, !out.empty());
    return out;
}

TEST(InfluxPoint, TagsFieldsByKeyAndNanoseconds) {
    TelemetryRecord record = RecordOf(FrameKind::Avr, 1);
    record.values[31] = 52000;
    record.values[34] = -2.5;
    record.values[35] = 1e20;
    record.beaconText = "ZELVRA";
    InfluxCounts counts;
    const std::string point = PointOf(FrameKind::Avr, record, {1595324482553, "satnogs-db", "OK0ZV"}, counts);
    std::string expected = "zelvora,frame=avr,source=satnogs-db,station=OK0ZV runtime_lsb=52000,avr_reset_count=1,"
                           "ctcss_count=1,ctcss_detection=-2.5,afd7021_ld=1e+20";
    for (int i = 36; i < kFieldCount; ++i) expected += "," + std::string(kFields[static_cast<std::size_t>(i)].key) + "=1";
    expected += ",beacon=\"ZELVRA\" 1595324482553000000\n";
    EXPECT_EQ(point, expected);
    EXPECT_EQ(counts.points, 1);
    // No station known: no tag (line protocol takes no empty tag value).
    const std::string stm = PointOf(FrameKind::Stm, RecordOf(FrameKind::Stm, 0.1), {1000, "kiss", ""}, counts);
    EXPECT_EQ(stm.rfind("zelvora,frame=stm,source=kiss id=0.1,config=0.1,", 0), 0u) << stm;
    EXPECT_NE(stm.find(",runtime_msb=0.1 1000000000\n"), std::string::npos) << stm;
}

TEST(InfluxPoint, NonFiniteValuesAreLeftOutAndCounted) {
    TelemetryRecord record = RecordOf(FrameKind::Stm, 2);
    record.values[0] = kNaN;
    record.values[5] = kInf;
    record.values[30] = -kInf;
    InfluxCounts counts;
    const std::string point = PointOf(FrameKind::Stm, record, {5000, "kiss", ""}, counts);
    EXPECT_EQ(point.rfind("zelvora,frame=stm,source=kiss config=2,", 0), 0u) << point;
    EXPECT_EQ(point.find("tx_gain="), std::string::npos);
    EXPECT_NE(point.find(",dma_overflow=2 5000000000\n"), std::string::npos) << point;
    EXPECT_EQ(counts.nonFinite, 3);
    EXPECT_EQ(counts.points, 1);

    // Nothing left of an STM32 point: no point. An AVR point keeps its beacon.
    EXPECT_EQ(PointOf(FrameKind::Stm, RecordOf(FrameKind::Stm, kNaN), {5000, "kiss", ""}, counts), "");
    EXPECT_EQ(counts.withoutField, 1);
    TelemetryRecord avr = RecordOf(FrameKind::Avr, kNaN);
    avr.beaconText = "AB";
    EXPECT_EQ(PointOf(FrameKind::Avr, avr, {5000, "kiss", ""}, counts),
              "zelvora,frame=avr,source=kiss beacon=\"AB\" 5000000000\n");
    EXPECT_EQ(counts.nonFinite, 3 + 31 + 14);
    EXPECT_EQ(counts.points, 2);
}

TEST(InfluxPoint, ReceptionsWithoutATimeAreLeftOutAndCounted) {
    InfluxCounts counts;
    const TelemetryRecord record = RecordOf(FrameKind::Stm, 1);
    // A time that cannot be read; a log without time stamps (1970-01-01
    // 00:00:00.000); beyond the nanoseconds of 64 bits.
    for (const std::optional<std::int64_t> millis :
         {std::optional<std::int64_t>(), std::optional<std::int64_t>(0), std::optional<std::int64_t>(9223372036855),
          std::optional<std::int64_t>(-9223372036855)})
        EXPECT_EQ(PointOf(FrameKind::Stm, record, {millis, "kiss", ""}, counts), "");
    EXPECT_EQ(counts.timeless, 4);
    EXPECT_EQ(counts.points, 0);
    // A millisecond after 1970 is a time; so are times before it.
    EXPECT_NE(PointOf(FrameKind::Stm, record, {1, "kiss", ""}, counts).find(" 1000000\n"), std::string::npos);
    EXPECT_NE(PointOf(FrameKind::Stm, record, {-86400000, "kiss", ""}, counts).find(" -86400000000000\n"),
              std::string::npos);
}

std::string TimeText(std::int64_t millis) { return std::to_string(millis); }

void AddRecord(TelemetryState& state, FrameKind kind, std::int64_t millis, double value) {
    state.SetRxTime(TimeText(millis), ReceptionTime::OfKissMillis(static_cast<std::uint64_t>(millis)));
    TelemetryRecord* record = state.NewRecord(kind);
    for (const FieldSpec& field : kFields)
        if (field.source == kind) record->values[static_cast<std::size_t>(field.index)] = value;
}

// A KISS load, then a SatNOGS load that starts the STM32 table afresh and
// appends its AVR records: every point names the command that read it, in
// time order, STM32 first at equal times; the range's end is left out.
TEST(InfluxLines, EachRecordNamesItsSourceInTimeOrder) {
    TelemetryState state;
    LoadSources sources;
    sources.CommandStarts(state, "kiss", "OK0ZV");
    AddRecord(state, FrameKind::Stm, 3000, 1);
    AddRecord(state, FrameKind::Avr, 2000, 2);
    state.EmptyTable(FrameKind::Stm);
    sources.CommandStarts(state, "satnogs", "");
    AddRecord(state, FrameKind::Stm, 2000, 3);
    AddRecord(state, FrameKind::Avr, 1000, 4);
    AddRecord(state, FrameKind::Avr, 9000, 5);

    std::string lines;
    const InfluxCounts counts = WriteInfluxLines(
        state, MillisRange{std::nullopt, 9000},
        [&](RecordRef record, std::vector<InfluxReception>& out) { sources.ReceptionsOf(state, record, out); },
        [&lines](std::string_view piece) { lines += piece; });
    std::vector<std::string> heads;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at);
        const std::string line = lines.substr(at, end - at);
        heads.push_back(line.substr(0, line.find(' ')) + line.substr(line.find('=', line.find(' ')), 2) +
                        line.substr(line.rfind(' ')));
        at = end + 1;
    }
    EXPECT_EQ(heads, (std::vector<std::string>{"zelvora,frame=avr,source=satnogs=4 1000000000",
                                               "zelvora,frame=stm,source=satnogs=3 2000000000",
                                               "zelvora,frame=avr,source=kiss,station=OK0ZV=2 2000000000"}));
    EXPECT_EQ(counts.points, 3);
}

} // namespace
} // namespace zelvora
