// An endless KISS input through a pipe: 200 MiB on standard input without a
// single FEND after the first. The decoder reads it as it comes, cuts the
// never-ending frame at its bound, and its memory stays small and flat.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "frame_bytes.h"
#include "run_decoder.h"

namespace zelvora::testing {
namespace {

constexpr std::size_t kMiB = 1 << 20;

TEST(HugeInput, EndlessPipeWithoutFendStaysWithinMemoryBound) {
    TempDir dir;
    const std::string fifo = dir / "stdin.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::size_t total = 200 * kMiB;
    std::thread writer([&fifo, total] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        // Bytes of a frame (escapes among them) that no FEND ever closes.
        std::string block = "\xC0" + StmBody();
        while (block.size() < kMiB) block += std::string("\x55\xDB\xDC\x09\x00\xDB", 6);
        std::size_t done = 0;
        while (done < total) {
            const std::size_t n = std::min(block.size(), total - done);
            const ssize_t written = ::write(fd, block.data(), n);
            if (written <= 0) break;
            done += static_cast<std::size_t>(written);
            if (block[0] == '\xC0') block.erase(0, 1); // only the first block opens the frame
        }
        ::close(fd);
    });
    const DecoderRun run =
        RunDecoderWithStdin({"--kiss", "-", "--csv", dir / "out.csv", "--hexdump", dir / "hex.txt"}, fifo);
    writer.join();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("-: 1 frames of more than 1048576 bytes without FEND cut off"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "hex.txt"), "");

    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const std::size_t peakBytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    RecordProperty("peak_rss_mib", std::to_string(peakBytes / kMiB));
    std::printf("peak resident memory: %zu MiB for %zu MiB through a pipe\n", peakBytes / kMiB, total / kMiB);
    EXPECT_LT(peakBytes, 64 * kMiB);
}

} // namespace
} // namespace zelvora::testing
