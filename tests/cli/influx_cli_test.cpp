// zelvora-decode --influx: a point per record of a file load, a point per
// reception of an archive, and what is left out told once per reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

int CountWith(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// A point's fields and time: what follows the first space that no backslash escapes.
std::string FieldsAndTime(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') ++i;
        else if (line[i] == ' ') return line.substr(i);
    }
    return {};
}

// The fixture's records: 4 STM32 and 4 AVR, two of them dated by no time stamp
// or by none that can be read.
TEST(InfluxCli, AFileLoadTellsEachReasonOnce) {
    TempDir dir;
    const DecoderRun run = RunDecoder({"--kiss", FixturePath("edge-cases.kss").string(), "--influx", dir / "points.lp"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "zelvora-decode: --influx: 2 records without a reception time left out (a log without time "
                       "stamps dates its frames 1970-01-01)\n");
    const std::vector<std::string> lines = LinesOf(ReadFileBytes(dir / "points.lp"));
    const DecoderRun csv = RunDecoder({"--kiss", FixturePath("edge-cases.kss").string(), "--fields", "id,runtime",
                                       "--extract", "-"});
    EXPECT_EQ(lines.size(), LinesOf(csv.out).size() - 1 - 2);
    EXPECT_EQ(CountWith(lines, "zelvora,frame=stm,source=kiss "), 3);
    EXPECT_EQ(CountWith(lines, "zelvora,frame=avr,source=kiss "), 3);
}

// The same pass heard by two stations: one record each, two points each, tagged apart.
TEST(InfluxCli, AnArchiveGivesAPointPerReception) {
    TempDir dir;
    const std::string db = dir / "mission.db";
    const std::string pass = SamplePath("pass-2020-07-21.kss").string();
    const DecoderRun load = RunDecoder({"--kiss", pass, "--influx", dir / "load.lp"});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const std::vector<std::string> loaded = LinesOf(ReadFileBytes(dir / "load.lp"));
    const DecoderRun run = RunDecoder({"--archive", db, "--station", "OK0ZV", "--kiss", pass, "--station", "DL 0,ABC",
                                       "--kiss", pass, "--influx", dir / "archive.lp"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> points = LinesOf(ReadFileBytes(dir / "archive.lp"));
    ASSERT_EQ(points.size(), 2 * loaded.size());
    EXPECT_EQ(CountWith(points, ",source=kiss,station=OK0ZV "), static_cast<int>(loaded.size()));
    EXPECT_EQ(CountWith(points, ",source=kiss,station=DL\\ 0\\,ABC "), static_cast<int>(loaded.size()));
    // Each station's point carries the values and time of the file load's.
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(FieldsAndTime(points[2 * i]), FieldsAndTime(loaded[i])) << i;
        EXPECT_EQ(FieldsAndTime(points[2 * i + 1]), FieldsAndTime(loaded[i])) << i;
    }
}

} // namespace
} // namespace zelvora::testing
