// Inputs of hundreds of MB, generated at test time: no FEND at all, one
// frame of 100 MB, a SatNOGS line of 50 MB without a line feed, and a 1 GB
// log whose decoding must stay within a small multiple of the file in memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>

#include "frame_bytes.h"
#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

constexpr std::size_t kMiB = 1 << 20;

// Writes `total` bytes made of `chunk` repeated (the last copy cut short).
void WriteRepeated(const std::string& path, const std::string& head, const std::string& chunk, std::size_t total,
                   const std::string& tail = "") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    std::string block;
    while (block.size() < 4 * kMiB) block += chunk;
    std::size_t left = total;
    while (left > 0) {
        const std::size_t n = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
    out << tail;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

TEST(HugeInput, KissLogWithoutAnyFend) {
    TempDir dir;
    WriteRepeated(dir / "nofend.kss", "", std::string("\x55\xDB\x00\xDD\x09", 5), 300 * kMiB);
    const DecoderRun run = RunDecoder({"--kiss", dir / "nofend.kss", "--csv", "-", "--hexdump", dir / "hex.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 5), "time;");
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    EXPECT_EQ(ReadFileBytes(dir / "hex.txt"), "");
}

TEST(HugeInput, OneFrameOf100MegabytesIsNeitherLoggedNorDecoded) {
    TempDir dir;
    // The signature sits at the start, but the frame is not 82 bytes long.
    WriteRepeated(dir / "big.kss", "\xC0" + std::string(1, '\0') + StmBody(), std::string("\x33\xDB\xDC", 3), 100 * kMiB,
                  "\xC0" + KissFrame(0, StmBody()));
    const DecoderRun run = RunDecoder({"--kiss", dir / "big.kss", "--csv", "-", "--hexdump", dir / "hex.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << "only the 82-byte frame after it decodes";
    const std::string hex = ReadFileBytes(dir / "hex.txt");
    EXPECT_EQ(std::count(hex.begin(), hex.end(), '\n'), 1);
}

TEST(HugeInput, SatnogsLineOf50MegabytesWithoutLineFeed) {
    TempDir dir;
    const std::string line = SatnogsLine("2020-07-21 14:03:59", StmBody());
    WriteRepeated(dir / "long.csv", line, "0123456789abcdef", 50 * kMiB);
    const DecoderRun run = RunDecoder({"--satnogs", dir / "long.csv", "--csv", "-", "--summary", dir / "s.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "s.txt"), "records from SatNOGS: 0\r\nafter removing duplicates: 0\r\n");
    EXPECT_NE(run.out.find("\r\n2020-07-21 14:03:59;"), std::string::npos) << "the one line is decoded";
}

// A 1 GB log of time-stamp and telemetry frames, decoded without --hexdump:
// the decoder's peak resident memory stays below twice the file's size.
TEST(HugeInput, OneGigabyteLogStaysWithinMemoryBound) {
    TempDir dir;
    const std::string pair = KissTimeStamp(1595340239250) + KissFrame(0, StmBody(0xC0)) +
                             KissTimeStamp(1595340240000) + KissFrame(0, AvrBody(0xDB));
    const std::size_t size = 1024 * kMiB;
    WriteRepeated(dir / "huge.kss", "", pair, size);
    const DecoderRun run = RunDecoder({"--kiss", dir / "huge.kss", "--csv", dir / "out.csv"});
    EXPECT_EQ(run.exitCode, 1) << "the tables fill up, which the decoder reports";
    EXPECT_NE(run.err.find("dropped"), std::string::npos) << run.err;

    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const std::size_t peakBytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    RecordProperty("peak_rss_mib", std::to_string(peakBytes / kMiB));
    std::printf("peak resident memory: %zu MiB for a %zu MiB log\n", peakBytes / kMiB, size / kMiB);
    EXPECT_LT(peakBytes, 2 * size);
}

// 64 MB of two-byte lines that all differ from their neighbours: every
// piece is a kept line, and the reader must not hold a list of them (16
// bytes per line would be eight times the file).
TEST(HugeInput, SatnogsFileOfShortLinesStaysWithinMemoryBound) {
    TempDir dir;
    const std::size_t size = 64 * kMiB;
    WriteRepeated(dir / "short.csv", "", "1\n2\n", size);
    const DecoderRun run = RunDecoder({"--satnogs", dir / "short.csv", "--summary", "-"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string lines = std::to_string(size / 2);
    EXPECT_EQ(run.out, "records from SatNOGS: " + lines + "\r\nafter removing duplicates: " + lines + "\r\n");

    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const std::size_t peakBytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    std::printf("peak resident memory: %zu MiB for a %zu MiB export\n", peakBytes / kMiB, size / kMiB);
    EXPECT_LT(peakBytes, 2 * size);
}

} // namespace
} // namespace zelvora::testing
