// zelvora-decode without a record limit on a long log: every record reaches
// every output, and the first 1000 are those of the default run.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "frame_bytes.h"
#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

constexpr int kPairs = 100000; // 200,000 telemetry frames, each after a time stamp of its own

std::size_t CountLines(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    return lines;
}

// The first `count` lines of text, line ends included.
std::string FirstLines(const std::string& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < count && end != std::string::npos; ++i) {
        end = text.find('\n', end);
        if (end != std::string::npos) ++end;
    }
    return text.substr(0, end);
}

TEST(HugeInput, UnlimitedTablesTakeEveryRecordAndBeginAsTheDefaultRun) {
    TempDir dir;
    const std::string log = dir / "month.kss";
    std::string bytes;
    for (int i = 0; i < kPairs; ++i) {
        bytes += KissTimeStamp(1590000000000ULL + 1000ULL * static_cast<std::uint64_t>(i));
        bytes += KissFrame(0x00, StmBody(static_cast<std::uint8_t>(i)));
        bytes += KissFrame(0x00, AvrBody(static_cast<std::uint8_t>(i * 7)));
    }
    WriteFileBytes(log, bytes);

    const DecoderRun limited = RunDecoder({"--kiss", log, "--record", "100000", "--csv", dir / "limited.csv", "--tlm",
                                           dir / "limited.tlm", "--hexdump", dir / "limited.txt"});
    EXPECT_EQ(limited.exitCode, 1) << "both tables fill: " << limited.err;
    const std::string limitedCsv = ReadFileBytes(dir / "limited.csv");
    ASSERT_EQ(CountLines(limitedCsv), 1001u);

    const DecoderRun all = RunDecoder({"--max-records", "0", "--kiss", log, "--record", "100000", "--csv", dir / "all.csv",
                                       "--avr-csv", dir / "all-avr.csv", "--tlm", dir / "all.tlm", "--hexdump",
                                       dir / "all.txt", "--summary", dir / "all.sum"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.err, "");
    const std::string csv = ReadFileBytes(dir / "all.csv");
    EXPECT_EQ(CountLines(csv), 1u + kPairs);
    EXPECT_EQ(FirstLines(csv, 1001), limitedCsv);
    EXPECT_EQ(CountLines(ReadFileBytes(dir / "all-avr.csv")), 1u + kPairs);
    // The hex-dump log does not depend on the limit.
    EXPECT_EQ(ReadFileBytes(dir / "all.txt"), ReadFileBytes(dir / "limited.txt"));
    EXPECT_EQ(CountLines(ReadFileBytes(dir / "all.txt")), 2u * kPairs);
    // The last line is the last record's, not a repeat of an earlier one.
    const std::string lastLine = csv.substr(csv.rfind('\n', csv.size() - 2) + 1);
    EXPECT_EQ(lastLine.rfind("21.05.2020 22:26:39.000;", 0), 0u) << lastLine;
    // The report shows record 100000, not the limited run's last record 1000.
    const std::string report = ReadFileBytes(dir / "all.tlm");
    EXPECT_EQ(CountLines(report), 50u);
    EXPECT_NE(report, ReadFileBytes(dir / "limited.tlm"));
}

} // namespace
} // namespace zelvora::testing
