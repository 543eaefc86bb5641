// Inputs through a pipe or a socket, memory measured. An endless KISS input: 200 MiB on
// standard input without a single FEND after the first; the decoder reads it
// as it comes, cuts the never-ending frame at its bound, and its memory stays
// small and flat.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "frame_bytes.h"
#include "tests/support/kiss_tcp_server.h"
#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

constexpr std::size_t kMiB = 1 << 20;

// Writes `total` bytes of `block` repeated into the FIFO once its reader has
// opened it (the first copy may start with a head of its own).
std::thread FeedFifo(const std::string& fifo, std::string block, std::size_t total, std::size_t headLength = 0) {
    return std::thread([fifo, block = std::move(block), total, headLength]() mutable {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        std::size_t done = 0;
        while (done < total) {
            const std::size_t n = std::min(block.size(), total - done);
            const ssize_t written = ::write(fd, block.data(), n);
            if (written <= 0) break;
            done += static_cast<std::size_t>(written);
            block.erase(0, headLength); // only the first block carries the head
            headLength = 0;
        }
        ::close(fd);
    });
}

std::size_t PeakOfChildren() {
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0) return 0;
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

TEST(HugeInput, EndlessPipeWithoutFendStaysWithinMemoryBound) {
    TempDir dir;
    const std::string fifo = dir / "stdin.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::size_t total = 200 * kMiB;
    // Bytes of a frame (escapes among them) that no FEND ever closes.
    std::string block = "\xC0" + StmBody();
    while (block.size() < kMiB) block += std::string("\x55\xDB\xDC\x09\x00\xDB", 6);
    std::thread writer = FeedFifo(fifo, block, total, 1);
    const DecoderRun run =
        RunDecoderWithStdin({"--kiss", "-", "--csv", dir / "out.csv", "--hexdump", dir / "hex.txt"}, fifo);
    writer.join();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("-: 1 frames of more than 1048576 bytes without FEND cut off"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "hex.txt"), "");

    const std::size_t peakBytes = PeakOfChildren();
    RecordProperty("peak_rss_mib", std::to_string(peakBytes / kMiB));
    std::printf("peak resident memory: %zu MiB for %zu MiB through a pipe\n", peakBytes / kMiB, total / kMiB);
    EXPECT_LT(peakBytes, 64 * kMiB);
}

// The same flood from a KISS TCP source: 200 MiB of a frame that no FEND
// closes, then one whole frame, and the source closes. The live run cuts the
// frame at its bound, decodes the frame after it and stays small.
TEST(HugeInput, KissTcpFloodWithoutFendStaysWithinMemoryBound) {
    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    const std::size_t total = 200 * kMiB;
    std::string block = StmBody();
    while (block.size() < kMiB) block += std::string("\x55\xDB\xDC\x09\x00\xDB", 6);
    // The first FEND ends the skipped rest of the cut frame, the second opens the next frame.
    const std::string end = "\xC0" + KissFrame(0x00, StmBody(0x33));
    std::thread source([&server, &block, &end, total] {
        if (!server.Accept(std::chrono::seconds(30))) return;
        const auto* head = reinterpret_cast<const std::uint8_t*>("\xC0");
        server.Send(head, head + 1, [] { return 1; });
        for (std::size_t done = 0; done < total; done += block.size()) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
            if (!server.Send(bytes, bytes + block.size(), [] { return std::size_t{1} << 16; })) return;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(end.data());
        server.Send(bytes, bytes + end.size(), [] { return std::size_t{1} << 16; });
        server.DropClient();
    });
    TempDir dir;
    const DecoderRun run = RunDecoder(
        {"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--once", "--csv", dir / "out.csv"});
    source.join();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("1 frames of more than 1048576 bytes without FEND cut off"), std::string::npos) << run.err;
    const std::string csv = ReadFileBytes(dir / "out.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << "the header and the frame after the flood";

    const std::size_t peakBytes = PeakOfChildren();
    RecordProperty("peak_rss_mib", std::to_string(peakBytes / kMiB));
    std::printf("peak resident memory: %zu MiB for %zu MiB through a socket\n", peakBytes / kMiB, total / kMiB);
    EXPECT_LT(peakBytes, 64 * kMiB);
}

// A SatNOGS export must be seen whole: from a pipe it is collected, and the
// collection costs no more than the export's own size and a small margin
// (no second copy, no doubling buffer).
TEST(HugeInput, SatnogsExportThroughAPipeTakesItsSizeAndLittleMore) {
    TempDir dir;
    const std::string fifo = dir / "stdin.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::size_t total = 150 * kMiB;
    std::string block;
    for (int i = 0; block.size() < kMiB; ++i)
        block += SatnogsLine("2020-07-21 14:03:" + std::string(i % 2 == 0 ? "58" : "59"), StmBody()) + "\r\n";
    std::thread writer = FeedFifo(fifo, block, total);
    const DecoderRun run = RunDecoderWithStdin({"--satnogs", "-", "--csv", dir / "out.csv"}, fifo);
    writer.join();
    EXPECT_EQ(run.exitCode, 1) << "the STM32 table fills up: " << run.err;
    EXPECT_NE(run.err.find("dropped"), std::string::npos) << run.err;

    const std::size_t peakBytes = PeakOfChildren();
    std::printf("peak resident memory: %zu MiB for a %zu MiB export through a pipe\n", peakBytes / kMiB,
                total / kMiB);
    EXPECT_LT(peakBytes, total + 64 * kMiB);
}

} // namespace
} // namespace zelvora::testing
