// zelvora-decode --limits: the exit status and its precedence, the summary on
// standard error, and faults in the limits file stopping the run before it
// reads or writes anything.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const char* name) { return FixturePath(name).string(); }

// Limits under which edge-cases.kss goes yellow (pa_temp) but never red.
constexpr const char* kYellowOnly = "[pa_temp]\nyellow_low = 0\n";
// And red (battery_voltage_tx at record 3).
constexpr const char* kRed = "[battery_voltage_tx]\nred_low = 3.9\n";

struct ExitCase {
    const char* name;
    const char* limits;           // the limits file's text
    std::vector<std::string> extra; // more arguments; "DIR/" is the test's folder
    int exitCode;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class LimitsExitStatus : public ::testing::TestWithParam<ExitCase> {};

// 3 only when a field went red and nothing else failed: an unreadable input
// or an output not written is 1, a usage or limits file error 2.
TEST_P(LimitsExitStatus, ThreeOnlyWhenNothingElseFailed) {
    const ExitCase& c = GetParam();
    TempDir dir;
    WriteFileBytes(dir / "limits.toml", c.limits);
    std::vector<std::string> args = {"--kiss", Fixture("edge-cases.kss"), "--limits", dir / "limits.toml"};
    for (const std::string& arg : c.extra)
        args.push_back(arg.rfind("DIR/", 0) == 0 ? dir / arg.substr(4) : arg);
    const DecoderRun run = RunDecoder(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, LimitsExitStatus,
    ::testing::Values(
        ExitCase{"no_limits_set", "", {"--csv", "DIR/out.csv"}, 0},
        ExitCase{"yellow_is_no_failure", kYellowOnly, {"--csv", "DIR/out.csv"}, 0},
        ExitCase{"red", kRed, {"--csv", "DIR/out.csv"}, 3},
        ExitCase{"red_with_report", kRed, {"--limits-report", "DIR/report.txt"}, 3},
        ExitCase{"red_and_an_unreadable_input", kRed, {"--kiss", "DIR/missing.kss", "--csv", "DIR/out.csv"}, 1},
        ExitCase{"red_and_an_output_not_written", kRed, {"--csv", "/dev/full"}, 1},
        ExitCase{"red_and_the_report_not_written", kRed, {"--limits-report", "DIR/out.csv/below"}, 1},
        ExitCase{"red_and_a_table_full", kRed, {"--max-records", "2", "--csv", "DIR/out.csv"}, 1},
        ExitCase{"red_and_a_usage_error", kRed, {"--record", "0"}, 2},
        ExitCase{"a_limits_file_error", "[pa_temp]\nred_low = \"x\"\n", {"--csv", "DIR/out.csv"}, 2}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

// A table full at two records: the records it kept are judged, no more.
TEST(LimitsCli, JudgesTheRecordsTheTablesKept) {
    TempDir dir;
    WriteFileBytes(dir / "limits.toml", kRed);
    const DecoderRun run = RunDecoder({"--max-records", "2", "--kiss", Fixture("edge-cases.kss"), "--limits",
                                       dir / "limits.toml", "--limits-report", dir / "report.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(dir / "report.txt"), "time;key;from;to;value\r\n");
}

// Without --limits-report, each field that left green gets one line on
// standard error; the outputs are those of a run without limits.
TEST(LimitsCli, WithoutAReportASummaryGoesToStandardError) {
    TempDir dir;
    const DecoderRun run = RunDecoder({"--kiss", Fixture("edge-cases.kss"), "--limits", Fixture("limits.toml")});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err,
              "zelvora-decode: battery_voltage_tx: red, 1 record out of limits, at 01.01.1970 00:00:01.500\n"
              "zelvora-decode: pa_temp: yellow, 1 record out of limits, at 01.01.1970 00:00:01.500\n"
              "zelvora-decode: ctcss_detection: red, 3 records out of limits, from 13.09.2020 12:26:40.123 to "
              "03.01.1970 00:00:00.000\n"
              "zelvora-decode: runtime: yellow, 1 record out of limits, at 13.09.2020 12:26:40.123\n");
    EXPECT_EQ(run.out, ReadFileBytes(GoldenPath("edge-kiss-record-3.csv")));

    // With a report there is no summary; the report may go to standard
    // output, after the outputs that come before it there.
    const DecoderRun report = RunDecoder({"--kiss", Fixture("edge-cases.kss"), "--limits", Fixture("limits.toml"),
                                          "--limits-report", "-", "--csv", "-"});
    EXPECT_EQ(report.exitCode, 3);
    EXPECT_EQ(report.err, "");
    EXPECT_EQ(report.out, ReadFileBytes(GoldenPath("edge-kiss-record-3.csv")) +
                              ReadFileBytes(GoldenPath("limits-edge.limits-report.txt")));
}

struct FileFaultCase {
    const char* name;
    std::string limits; // the file's text; empty: no file at all
    std::string error;  // after "zelvora-decode: PATH"; ending ": ", the start of it
};
void PrintTo(const FileFaultCase& c, std::ostream* os) { *os << c.name; }

class LimitsFileFaults : public ::testing::TestWithParam<FileFaultCase> {};

// The message names the file and line, the run stops with 2 before any
// input is read or output touched: an existing output keeps its bytes, a
// new one is not made, and the input, a FIFO, is never opened.
TEST_P(LimitsFileFaults, StopTheRunBeforeAnythingIsReadOrWritten) {
    const FileFaultCase& c = GetParam();
    TempDir dir;
    const std::string limits = dir / "limits.toml";
    if (!c.limits.empty()) WriteFileBytes(limits, c.limits);
    WriteFileBytes(dir / "old.csv", "kept");
    const std::string fifo = dir / "input.kss";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer waits for a reader: the run, if it opened the input, or this
    // test after the run, which then lets it go.
    std::atomic<bool> runEnded{false};
    bool openedByTheRun = false;
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        openedByTheRun = !runEnded;
        if (fd >= 0) ::close(fd);
    });
    const DecoderRun run = RunDecoder({"--kiss", fifo, "--limits", limits, "--csv", dir / "old.csv", "--limits-report",
                                       dir / "new.txt"});
    runEnded = true;
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (release >= 0) ::close(release);
    EXPECT_FALSE(openedByTheRun);
    EXPECT_EQ(run.exitCode, 2);
    // A syntax error's words are toml++'s: the line is pinned, not the words.
    const std::string expected = "zelvora-decode: " + limits + c.error;
    if (c.error.ends_with(": "))
        EXPECT_EQ(run.err.substr(0, expected.size()), expected);
    else
        EXPECT_EQ(run.err, expected + "\n");
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFileBytes(dir / "old.csv"), "kept");
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LimitsFileFaults,
    ::testing::Values(FileFaultCase{"missing", "", ": cannot be read: No such file or directory"},
                      FileFaultCase{"syntax", "[pa_temp]\r\nred_low = 1\r\nred_high = = 2\r\n", ":3: "},
                      FileFaultCase{"unknown_key", "\n\n[battery_volt_tx]\nred_low = 3.3\n",
                                    ":3: unknown field key \"battery_volt_tx\" (zelvora-decode --list-fields)"},
                      FileFaultCase{"bounds_crossed", "[pa_temp]\nred_high = 40\nyellow_high = 45\n",
                                    ":3: yellow_high 45 is above red_high 40"}),
    [](const ::testing::TestParamInfo<FileFaultCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zelvora::testing
