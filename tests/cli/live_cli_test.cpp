#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/kiss_reader.h"
#include "export/csv_export.h"
#include "tests/support/kiss_pieces.h"
#include "tests/support/recording_events.h"
#include "tests/support/kiss_tcp_server.h"
#include "tests/support/run_decoder.h"

extern char** environ;

namespace zelvora::testing {
namespace {

using namespace std::chrono_literals;

// Generous bounds on every wait, so that a fault ends the test instead of
// hanging it; nothing is measured against them.
constexpr auto kWait = 30s;

// zelvora-decode running in the background, its standard error in a file.
class BackgroundDecoder {
public:
    BackgroundDecoder(const std::vector<std::string>& args, const std::string& errPath) {
        std::vector<std::string> strings{ZELVORA_DECODE_PATH};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : strings) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Numbers in the C locale, as the expected lines are written.
        std::vector<std::string> envStrings;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp(*entry, "LC_", 3) != 0 && std::strncmp(*entry, "LANG", 4) != 0) envStrings.emplace_back(*entry);
        envStrings.push_back("LC_ALL=C");
        std::vector<char*> envp;
        for (std::string& entry : envStrings) envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BackgroundDecoder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const { ::kill(pid_, signal); }

    // The exit status; -1 when it did not exit normally within the wait (it is then killed).
    int Wait() {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(10ms);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

// Waits until the file holds the text; false when the wait ran out.
bool WaitForText(const std::string& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (ReadFileBytes(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Waits until the file has the given number of CR LF lines.
bool WaitForLines(const std::string& path, std::size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    for (;;) {
        const std::string text = ReadFileBytes(path);
        std::size_t count = 0;
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++count;
        if (count >= lines) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// The live CSV of a pass: the header, then for each STM32 record the line
// that the CSV export of a file load of the pass up to that record's frame
// ends with (the AVR record of the same index as it stood then).
std::string LiveCsvOfPass(const std::string& pass) {
    std::string csv;
    AppendCsvHeader(csv);
    int lines = 0;
    for (std::size_t end = 0; end < pass.size(); ++end) {
        if (static_cast<unsigned char>(pass[end]) != 0xC0) continue;
        TelemetryState state;
        RecordingEvents events;
        ReadKissBytes(state, reinterpret_cast<const std::uint8_t*>(pass.data()), end + 1, events);
        if (state.stmCount == lines) continue;
        const std::string exported = CsvExportBytes(state, '.');
        const std::size_t lastLine = exported.rfind("\r\n", exported.size() - 3);
        csv += exported.substr(lastLine + 2);
        lines = state.stmCount;
    }
    return csv;
}

// The CSV a file load of the log gives.
std::string FileLoadCsv(const std::string& path) {
    const DecoderRun run = RunDecoder({"--kiss", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// Where the frame that holds byte `at` begins (its opening FEND): a
// connection cut there is taken up again from that frame.
std::size_t StartOfFrameAt(const std::string& bytes, std::size_t at) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) != 0xC0) continue;
        const std::size_t close = bytes.find('\xC0', i + 1);
        if (close == std::string::npos || at <= close) return at <= i ? at : i;
        start = close + 1;
        i = close;
    }
    return std::min(start, at);
}

const auto* Begin(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// A recorded pass sent in random pieces over two connections, the first
// dropped part-way through a frame (the source takes up again from that
// frame), then SIGTERM: each CSV line is the one the file load of the pass so
// far ends with, and the log loads to the records of the whole pass.
TEST(LiveCli, PassOverTwoConnectionsThenSigtermWritesTheLinesOfTheFileLoad) {
    const std::string fixture = PeerLogPath("gr-satellites-kiss-file-sink.kss").string();
    const std::string pass = ReadFileBytes(fixture);
    ASSERT_FALSE(pass.empty()) << fixture;
    const std::string expected = LiveCsvOfPass(pass);
    ASSERT_GT(LineCount(expected), 1u);

    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    BackgroundDecoder decoder({"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--csv", dir / "live.csv",
                               "--log", dir / "live.kss"},
                              dir / "stderr");
    ASSERT_TRUE(decoder.Started());

    PieceSizes sizes(97, 2024);
    const std::size_t cut = pass.size() / 2 + 3;
    ASSERT_TRUE(server.Accept(kWait));
    ASSERT_TRUE(server.Send(Begin(pass), Begin(pass) + cut, [&] { return sizes.Next(); }));
    server.DropClient();
    ASSERT_TRUE(server.Accept(kWait)) << ReadFileBytes(dir / "stderr");
    const std::size_t resume = StartOfFrameAt(pass, cut);
    ASSERT_TRUE(server.Send(Begin(pass) + resume, Begin(pass) + pass.size(), [&] { return sizes.Next(); }));

    ASSERT_TRUE(WaitForLines(dir / "live.csv", LineCount(expected))) << ReadFileBytes(dir / "live.csv");
    decoder.Signal(SIGTERM);
    EXPECT_EQ(decoder.Wait(), 0) << ReadFileBytes(dir / "stderr");
    EXPECT_EQ(ReadFileBytes(dir / "live.csv"), expected);
    EXPECT_EQ(FileLoadCsv(dir / "live.kss"), FileLoadCsv(fixture));
    EXPECT_NE(ReadFileBytes(dir / "stderr").find("lost"), std::string::npos);
}

// With --once the run ends when the source closes; one byte at a time over
// IPv6 gives the same lines, here on standard output.
TEST(LiveCli, OnceEndsWhenTheSourceClosesOverIpv6) {
    KissTcpServer server("::1");
    if (!server.Ok()) GTEST_SKIP() << "no IPv6 loopback here";
    const std::string sample = SamplePath("pass-2020-07-21.kss").string();
    const std::string pass = ReadFileBytes(sample);
    ASSERT_FALSE(pass.empty()) << sample;
    TempDir dir;
    const std::string out = dir / "stdout";
    // Standard output goes to a file the test reads afterwards.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const int savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    BackgroundDecoder decoder({"--kiss-tcp", "[::1]:" + std::to_string(server.Port()), "--once"}, dir / "stderr");
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    ::close(fd);
    ASSERT_TRUE(decoder.Started());
    ASSERT_TRUE(server.Accept(kWait));
    ASSERT_TRUE(server.Send(Begin(pass), Begin(pass) + pass.size(), [] { return 1; }));
    server.DropClient();
    EXPECT_EQ(decoder.Wait(), 0) << ReadFileBytes(dir / "stderr");
    EXPECT_EQ(ReadFileBytes(out), LiveCsvOfPass(pass));
}

// SIGINT while the run waits to connect again ends it at once, the CSV complete.
TEST(LiveCli, SigintWhileWaitingToReconnectEndsTheRun) {
    const std::string fixture = PeerLogPath("gr-satellites-kiss-file-sink.kss").string();
    const std::string pass = ReadFileBytes(fixture);
    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    BackgroundDecoder decoder({"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--csv", dir / "live.csv"},
                              dir / "stderr");
    ASSERT_TRUE(server.Accept(kWait));
    ASSERT_TRUE(server.Send(Begin(pass), Begin(pass) + pass.size(), [] { return 4096; }));
    server.DropClient();
    server.Close();
    ASSERT_TRUE(WaitForText(dir / "stderr", "connecting again")) << ReadFileBytes(dir / "stderr");
    decoder.Signal(SIGINT);
    EXPECT_EQ(decoder.Wait(), 0) << ReadFileBytes(dir / "stderr");
    EXPECT_EQ(ReadFileBytes(dir / "live.csv"), LiveCsvOfPass(pass));
}

struct LiveErrorCase {
    const char* what;
    std::string address; // "{port}" stands for the port of a socket that refuses
    int exitCode;
    const char* message;
};
void PrintTo(const LiveErrorCase& c, std::ostream* os) { *os << c.what; }

class LiveCliErrors : public ::testing::TestWithParam<LiveErrorCase> {};

TEST_P(LiveCliErrors, ClearMessageAndExitStatus) {
    const LiveErrorCase& c = GetParam();
    KissTcpServer refusing("127.0.0.1", false); // bound, not listening: connections are refused
    ASSERT_TRUE(refusing.Ok());
    std::string address = c.address;
    if (const auto at = address.find("{port}"); at != std::string::npos)
        address.replace(at, 6, std::to_string(refusing.Port()));
    TempDir dir;
    const DecoderRun run = RunDecoder({"--kiss-tcp", address, "--once", "--csv", dir / "out.csv"});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveCliErrors,
    ::testing::Values(LiveErrorCase{"refused", "127.0.0.1:{port}", 1, "Connection refused"},
                      LiveErrorCase{"unknown_host", "no-such-host.invalid:8100", 1, "cannot find host no-such-host.invalid"},
                      LiveErrorCase{"port_out_of_range", "127.0.0.1:70000", 2, "port out of range"}),
    [](const ::testing::TestParamInfo<LiveErrorCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace zelvora::testing
