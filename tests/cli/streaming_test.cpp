// Inputs read as they come and outputs written as they are made: a KISS log
// that comes through a FIFO or standard input (a pipe) gives the same outputs
// as the log read as a file, and a hex-dump log written during the reading
// still never replaces an input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/kiss_bytes.h"
#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

// Writes the bytes into the FIFO once a reader has opened it, in small
// writes so that frames arrive split across reads.
std::thread FeedFifo(const std::string& fifo, const std::string& bytes) {
    return std::thread([fifo, bytes] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(997, bytes.size() - done);
            const ssize_t n = ::write(fd, bytes.data() + done, piece);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
}

struct Outputs {
    DecoderRun run;
    std::string csv, tlm, hexdump;
};

Outputs Collect(const TempDir& dir, DecoderRun run) {
    return {std::move(run), ReadFileBytes(dir / "out.csv"), ReadFileBytes(dir / "out.tlm"),
            ReadFileBytes(dir / "out-hexdump.txt")};
}

std::vector<std::string> Args(const TempDir& dir, const std::string& input) {
    return {"--kiss", input, "--record", "2", "--csv", dir / "out.csv", "--tlm", dir / "out.tlm",
            "--hexdump", dir / "out-hexdump.txt"};
}

TEST(StreamInput, FifoAndStandardInputGiveWhatTheFileGives) {
    const std::string inputs[] = {SamplePath("pass-2020-07-21.kss").string(), FixturePath("edge-cases.kss").string()};
    for (const std::string& path : inputs) {
        const std::string log = ReadFileBytes(path);
        TempDir fileDir;
        const Outputs fromFile = Collect(fileDir, RunDecoder(Args(fileDir, path)));
        ASSERT_EQ(fromFile.run.exitCode, 0) << fromFile.run.err;
        ASSERT_FALSE(fromFile.hexdump.empty()) << path;

        TempDir fifoDir;
        const std::string fifo = fifoDir / "log.fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer = FeedFifo(fifo, log);
        const Outputs fromFifo = Collect(fifoDir, RunDecoder(Args(fifoDir, fifo)));
        writer.join();

        TempDir pipeDir;
        const std::string stdinFifo = pipeDir / "stdin.fifo";
        ASSERT_EQ(::mkfifo(stdinFifo.c_str(), 0600), 0);
        writer = FeedFifo(stdinFifo, log);
        const Outputs fromStdin = Collect(pipeDir, RunDecoderWithStdin(Args(pipeDir, "-"), stdinFifo));
        writer.join();

        for (const Outputs* other : {&fromFifo, &fromStdin}) {
            EXPECT_EQ(other->run.exitCode, 0) << path << ": " << other->run.err;
            EXPECT_EQ(other->run.err, fromFile.run.err) << path;
            EXPECT_EQ(other->csv, fromFile.csv) << path;
            EXPECT_EQ(other->tlm, fromFile.tlm) << path;
            EXPECT_EQ(other->hexdump, fromFile.hexdump) << path;
        }
    }
}

// The SatNOGS reader collects standard input whole before it decodes.
TEST(StreamInput, SatnogsExportOnStandardInputGivesWhatTheFileGives) {
    const std::string path = SamplePath("satnogs-2020-07-21.csv").string();
    TempDir dir;
    const DecoderRun fromFile = RunDecoder({"--satnogs", path, "--csv", "-", "--summary", dir / "file-summary.txt"});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    const std::string fifo = dir / "stdin.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer = FeedFifo(fifo, ReadFileBytes(path));
    const DecoderRun fromStdin =
        RunDecoderWithStdin({"--satnogs", "-", "--csv", "-", "--summary", dir / "pipe-summary.txt"}, fifo);
    writer.join();
    EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, fromFile.out);
    EXPECT_EQ(ReadFileBytes(dir / "pipe-summary.txt"), ReadFileBytes(dir / "file-summary.txt"));
}

// "-" names standard input, so a file redirected there is an input like any
// other: no output replaces it.
TEST(StreamInput, AFileOnStandardInputIsNeverOverwritten) {
    TempDir dir;
    const std::string log = dir / "log.kss";
    WriteFileBytes(log, ReadFileBytes(SamplePath("pass-2020-07-21.kss")));
    const DecoderRun run = RunDecoderWithStdin({"--kiss", "-", "--csv", log}, log);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("it is one of the input files"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(log), ReadFileBytes(SamplePath("pass-2020-07-21.kss")));
}

// The hex-dump log is written beside its target while the logs are read; a
// target that turns out to be one of the inputs is refused in the end, and
// neither the input nor a temporary file is left changed or behind.
TEST(StreamedOutput, AHexDumpOntoAnInputIsDroppedWithoutATrace) {
    TempDir dir;
    const std::string sample = ReadFileBytes(SamplePath("pass-2020-07-21.kss"));
    WriteFileBytes(dir / "a.kss", sample);
    WriteFileBytes(dir / "b.kss", sample);
    const DecoderRun run =
        RunDecoder({"--kiss", dir / "a.kss", dir / "b.kss", "--hexdump", dir / "b.kss", "--csv", dir / "out.csv"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("not writing the hex-dump log to " + (dir / "b.kss") + ": it is one of the input files"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "b.kss"), sample);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.kss", "b.kss", "out.csv"}));
}

// A hex-dump log that is the first output on standard output goes there
// while the logs are read; what follows it there still comes after it.
TEST(StreamedOutput, HexDumpOnStandardOutputKeepsItsPlace) {
    const std::string kiss = SamplePath("pass-2020-07-21.kss").string();
    const std::string satnogs = SamplePath("satnogs-2020-07-21.csv").string();
    TempDir dir;
    const DecoderRun toFiles = RunDecoder({"--kiss", kiss, "--satnogs", satnogs, "--hexdump", dir / "hex.txt",
                                           "--summary", dir / "summary.txt", "--csv", dir / "file.csv"});
    ASSERT_EQ(toFiles.exitCode, 0) << toFiles.err;
    const DecoderRun toStdout = RunDecoder({"--kiss", kiss, "--satnogs", satnogs, "--hexdump", "-", "--summary", "-",
                                            "--csv", dir / "stdout.csv"});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    ASSERT_FALSE(ReadFileBytes(dir / "hex.txt").empty());
    EXPECT_EQ(toStdout.out, ReadFileBytes(dir / "hex.txt") + ReadFileBytes(dir / "summary.txt"));
    EXPECT_EQ(ReadFileBytes(dir / "stdout.csv"), ReadFileBytes(dir / "file.csv"));
}

// A FIFO (or a device) takes the hex-dump log as it is made, and the same bytes.
TEST(StreamedOutput, HexDumpToAFifoIsTheHexDumpOfTheFile) {
    const std::string kiss = SamplePath("pass-2020-07-21.kss").string();
    TempDir dir;
    ASSERT_EQ(RunDecoder({"--kiss", kiss, "--hexdump", dir / "hex.txt"}).exitCode, 0);
    const std::string fifo = dir / "hex.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&fifo, &received] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
    });
    const DecoderRun run = RunDecoder({"--kiss", kiss, "--hexdump", fifo, "--csv", dir / "out.csv"});
    reader.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(received, ReadFileBytes(dir / "hex.txt"));
}

// One line from a pipe, read as it comes; empty when the pipe ends or
// nothing comes within a wait long enough for any machine.
std::string ReadLineFrom(int fd) {
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 30000) <= 0 || ::read(fd, &c, 1) != 1) return {};
        line.push_back(c);
    }
    return line;
}

// A follower of a slow source (`... | zelvora-decode --kiss - --hexdump - | tail`)
// sees each frame's line while the decoder waits for the next frame, not
// when a block of the log has filled or the input has ended.
TEST(StreamedOutput, HexDumpOnStandardOutputFollowsASlowInput) {
    int input[2], output[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::execl(ZELVORA_DECODE_PATH, "zelvora-decode", "--kiss", "-", "--hexdump", "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    const Bytes frame = KissLog({TelemetryFrame(FrameKind::Stm)});
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(::write(input[1], frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        lines.push_back(ReadLineFrom(output[0]));
        EXPECT_NE(lines.back(), "") << "no line for frame " << i + 1 << " while the input stays open";
    }
    ::close(input[1]);
    EXPECT_EQ(ReadLineFrom(output[0]), "") << "a line beyond the three frames";
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(lines[0], lines[1]);
}

// A pipe whose reader has gone fails the streamed hex-dump log alone.
TEST(StreamedOutput, HexDumpToAClosedPipeFailsAlone) {
    TempDir dir;
    const DecoderRun run = RunDecoderStdoutReaderGone(
        {"--kiss", SamplePath("pass-2020-07-21.kss").string(), "--hexdump", "-", "--csv", dir / "out.csv"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zelvora-decode: cannot write the hex-dump log to standard output: Broken pipe\n");
    EXPECT_FALSE(ReadFileBytes(dir / "out.csv").empty());
}

// A hex-dump target that cannot be written is reported in its turn among the
// outputs, and the others are still written.
TEST(StreamedOutput, AnUnwritableHexDumpTargetIsReportedInItsTurn) {
    TempDir dir;
    WriteFileBytes(dir / "file", "x");
    const DecoderRun run = RunDecoder({"--kiss", SamplePath("pass-2020-07-21.kss").string(), "--hexdump",
                                       dir / "file/hex.txt", "--csv", dir / "out.csv", "--summary", "-"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zelvora-decode: hex-dump log not written: cannot write " + (dir / "file/hex.txt") +
                           ": Not a directory\n");
    EXPECT_FALSE(ReadFileBytes(dir / "out.csv").empty());
}

// A full disk met while the log is written on its own thread is reported
// in the log's turn, as any failed output is, and the others are written.
TEST(StreamedOutput, AFullDiskDuringTheHexDumpIsReportedInItsTurn) {
    TempDir dir;
    const DecoderRun run = RunDecoder({"--kiss", SamplePath("pass-2020-07-21.kss").string(), "--hexdump", "/dev/full",
                                       "--csv", dir / "out.csv", "--summary", "-"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zelvora-decode: hex-dump log not written: cannot write /dev/full: No space left on device\n");
    EXPECT_FALSE(ReadFileBytes(dir / "out.csv").empty());
}

} // namespace
} // namespace zelvora::testing
