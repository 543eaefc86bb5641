#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/frame_kind.h"
#include "core/kiss_reader.h"
#include "export/csv_export.h"
#include "tests/support/csv_bytes.h"
#include "tests/support/kiss_pieces.h"
#include "tests/support/recording_events.h"
#include "tests/support/kiss_tcp_server.h"
#include "tests/support/net_namespace.h"
#include "tests/support/run_decoder.h"

extern char** environ;

namespace zelvora::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Generous bounds on every wait, so that a fault ends the test instead of
// hanging it; nothing is measured against them.
constexpr auto kWait = 30s;

// zelvora-decode running in the background, its standard error in a file.
class BackgroundDecoder {
public:
    // Standard output goes to outPath, or is inherited when it is empty.
    BackgroundDecoder(const std::vector<std::string>& args, const std::string& errPath, const std::string& outPath = {}) {
        std::vector<std::string> strings{ZELVORA_DECODE_PATH};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : strings) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!outPath.empty())
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    pid_t Pid() const { return pid_; }
    void Signal(int signal) const { ::kill(pid_, signal); }

    // The exit status, 128 plus the signal's number when a signal ended it
    // (as a shell reports it); -1 when it did not end within the wait (it is then killed).
    int Wait() {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(10ms);
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

// The file's bytes; empty while the run has not made it yet.
std::string BytesSoFar(const std::string& path) { return std::filesystem::exists(path) ? ReadFileBytes(path) : std::string(); }

// Waits until the file holds the text; false when the wait ran out.
bool WaitForText(const std::string& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (BytesSoFar(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Waits until the file has the given number of CR LF lines.
bool WaitForLines(const std::string& path, std::size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    for (;;) {
        const std::string text = BytesSoFar(path);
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
    AppendCsvHeader(AllFieldColumns(), csv);
    int lines = 0;
    for (std::size_t end = 0; end < pass.size(); ++end) {
        if (static_cast<unsigned char>(pass[end]) != 0xC0) continue;
        TelemetryState state;
        RecordingEvents events;
        ReadKissBytes(state, reinterpret_cast<const std::uint8_t*>(pass.data()), end + 1, events);
        if (state.Count(FrameKind::Stm) == lines) continue;
        const std::string exported = testing::CsvBytes(state, AllFieldColumns(), '.');
        const std::size_t lastLine = exported.rfind("\r\n", exported.size() - 3);
        csv += exported.substr(lastLine + 2);
        lines = state.Count(FrameKind::Stm);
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
// dropped part-way through a frame (the source, which stamps every frame,
// takes up again from that frame's stamp), then SIGTERM: each CSV line is the one the file load of the pass so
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
    std::size_t resume = StartOfFrameAt(pass, cut);
    if (pass[resume + 1] != '\x09') {
        // Escaped frames hold no FEND: "C0 09" opens a stamp frame.
        const std::size_t stamp = pass.rfind("\xC0\x09", resume);
        ASSERT_NE(stamp, std::string::npos);
        ASSERT_EQ(pass.find(std::string("\xC0\x00", 2), stamp), resume); // no data frame between
        resume = stamp;
    }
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
    BackgroundDecoder decoder({"--kiss-tcp", "[::1]:" + std::to_string(server.Port()), "--once"}, dir / "stderr", out);
    ASSERT_TRUE(decoder.Started());
    ASSERT_TRUE(server.Accept(kWait));
    ASSERT_TRUE(server.Send(Begin(pass), Begin(pass) + pass.size(), [] { return 1; }));
    server.DropClient();
    EXPECT_EQ(decoder.Wait(), 0) << ReadFileBytes(dir / "stderr");
    EXPECT_EQ(ReadFileBytes(out), LiveCsvOfPass(pass));
}

// A live run with limits judges each record as it comes and, when it ends,
// writes the report a file run of the same pass writes, with the same exit
// status.
TEST(LiveCli, LimitsReportAsAFileRunDoes) {
    const std::string sample = SamplePath("pass-2020-07-21.kss").string();
    const std::string limits = SamplePath("limits.toml").string();
    const std::string pass = ReadFileBytes(sample);
    TempDir dir;
    const DecoderRun fileRun = RunDecoder({"--kiss", sample, "--limits", limits, "--limits-report", dir / "file.txt"});
    ASSERT_EQ(fileRun.exitCode, 3) << fileRun.err;

    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    BackgroundDecoder decoder({"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--once", "--csv",
                               dir / "live.csv", "--limits", limits, "--limits-report", dir / "live.txt"},
                              dir / "stderr");
    ASSERT_TRUE(decoder.Started());
    ASSERT_TRUE(server.Accept(kWait));
    ASSERT_TRUE(server.Send(Begin(pass), Begin(pass) + pass.size(), [] { return 97; }));
    server.DropClient();
    EXPECT_EQ(decoder.Wait(), 3) << ReadFileBytes(dir / "stderr");
    // With a report, no summary.
    EXPECT_EQ(ReadFileBytes(dir / "stderr").find("out of limits"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir / "live.txt"), ReadFileBytes(dir / "file.txt"));
    EXPECT_EQ(ReadFileBytes(dir / "live.csv"), LiveCsvOfPass(pass));
}

// A live run with --archive adds what it receives (in transactions of a
// second): the archive then gives the CSV and hex-dump log of a file load of the pass.
TEST(LiveCli, AnArchivedPassGivesTheOutputsOfItsFileLoad) {
    const std::string sample = SamplePath("pass-2020-07-21.kss").string();
    const std::string pass = ReadFileBytes(sample);
    TempDir dir;
    const std::string db = dir / "mission.db";
    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    // --station names the inputs after it, the live source too.
    BackgroundDecoder decoder({"--archive", db, "--station", "OK0ZV", "--kiss-tcp", address, "--once", "--csv",
                               dir / "live.csv"},
                              dir / "stderr");
    ASSERT_TRUE(decoder.Started());
    ASSERT_TRUE(server.Accept(kWait));
    ASSERT_TRUE(server.Send(Begin(pass), Begin(pass) + pass.size(), [] { return 97; }));
    server.DropClient();
    EXPECT_EQ(decoder.Wait(), 0) << ReadFileBytes(dir / "stderr");
    EXPECT_NE(ReadFileBytes(dir / "stderr").find("archive " + db + ": 58 frames added, 0 receptions added"),
              std::string::npos)
        << ReadFileBytes(dir / "stderr");

    const DecoderRun file = RunDecoder({"--kiss", sample, "--csv", dir / "file.csv", "--hexdump", dir / "file.txt"});
    ASSERT_EQ(file.exitCode, 0) << file.err;
    const DecoderRun read = RunDecoder({"--archive", db, "--csv", dir / "archive.csv", "--hexdump", dir / "archive.txt",
                                        "--stations-report", dir / "stations.csv"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(ReadFileBytes(dir / "archive.csv"), ReadFileBytes(dir / "file.csv"));
    EXPECT_EQ(ReadFileBytes(dir / "archive.txt"), ReadFileBytes(dir / "file.txt"));
    const std::string stations = "station;frames;first;last;only_here\r\nOK0ZV;58;";
    EXPECT_EQ(ReadFileBytes(dir / "stations.csv").substr(0, stations.size()), stations);
}

// Telemetry-sized STM32 frames without time stamps, each of its own bytes.
std::string StmFrames(int count) {
    std::string frames;
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint8_t> frame(82, static_cast<std::uint8_t>(0x30 + i % 64));
        frame[0] = 0x00;
        const auto signature = SignatureOf(FrameKind::Stm);
        std::copy(signature.begin(), signature.end(), frame.begin() + 1);
        frames += '\xC0';
        frames.append(frame.begin(), frame.end());
        frames += '\xC0';
    }
    return frames;
}

// A source without time stamps (as Dire Wolf sends): the records carry this
// computer's clock, and the log, which holds the run's own stamps, loads to
// the same CSV.
TEST(LiveCli, UnstampedSourceGetsTheClocksTimeAndItsLogLoadsToTheSameCsv) {
    const std::string pass = StmFrames(12);
    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    BackgroundDecoder decoder({"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--once", "--csv",
                               dir / "live.csv", "--log", dir / "live.kss"},
                              dir / "stderr");
    ASSERT_TRUE(server.Accept(kWait));
    PieceSizes sizes(13, 77);
    ASSERT_TRUE(server.Send(Begin(pass), Begin(pass) + pass.size(), [&] { return sizes.Next(); }));
    server.DropClient();
    EXPECT_EQ(decoder.Wait(), 0) << ReadFileBytes(dir / "stderr");

    const std::string csv = ReadFileBytes(dir / "live.csv");
    EXPECT_EQ(LineCount(csv), 13u);
    EXPECT_EQ(FileLoadCsv(dir / "live.kss"), csv);
    // Not the 01.01.1970 of a file without stamps: the clock's date.
    const std::size_t firstLine = csv.find("\r\n") + 2;
    EXPECT_GE(std::stoi(csv.substr(firstLine + 6, 4)), 2024) << csv.substr(firstLine, 23);
}

// The delays of "connecting again in N s" on standard error, in order.
std::vector<int> ReconnectDelays(const std::string& err) {
    std::vector<int> delays;
    const std::string prefix = "connecting again in ";
    for (std::size_t at = err.find(prefix); at != std::string::npos; at = err.find(prefix, at + 1))
        delays.push_back(std::stoi(err.substr(at + prefix.size())));
    return delays;
}

// A source that sends a frame and closes, again and again (a TNC that
// restarts): each of its connections was a good one, so every wait is the
// first one of the schedule, never the longer ones.
TEST(LiveCli, EachConnectionThatBroughtAFrameStartsTheWaitsAfresh) {
    const std::string frame = StmFrames(1);
    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    BackgroundDecoder decoder({"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--csv", dir / "live.csv"},
                              dir / "stderr");
    for (int connection = 0; connection < 4; ++connection) {
        ASSERT_TRUE(server.Accept(kWait)) << ReadFileBytes(dir / "stderr");
        ASSERT_TRUE(server.Send(Begin(frame), Begin(frame) + frame.size(), [] { return 100; }));
        server.DropClient();
    }
    ASSERT_TRUE(WaitForLines(dir / "live.csv", 5));
    ASSERT_TRUE(WaitForText(dir / "stderr", "connecting again")) << ReadFileBytes(dir / "stderr");
    decoder.Signal(SIGTERM);
    EXPECT_EQ(decoder.Wait(), 0) << ReadFileBytes(dir / "stderr");
    const std::vector<int> delays = ReconnectDelays(ReadFileBytes(dir / "stderr"));
    EXPECT_EQ(delays, std::vector<int>(4, 1)) << ReadFileBytes(dir / "stderr");
}

struct LiveLimitCase {
    const char* what;
    std::vector<std::string> limit; // the options that set it, if any
    int frames;                     // STM32 frames sent
    int csvRecords;                 // lines after the header
    const char* toldWhileRunning;   // on standard error before the run ends; empty for nothing
    int exitCode;                   // after SIGTERM
};
void PrintTo(const LiveLimitCase& c, std::ostream* os) { *os << c.what; }

class LiveCliRecordLimit : public ::testing::TestWithParam<LiveLimitCase> {};

// A live run is an endless source: it takes no record limit unless one is
// given. A given limit applies, and a table that fills is told when it
// fills, not at the end of a run that may last for weeks; the log keeps
// every frame whatever the tables took.
TEST_P(LiveCliRecordLimit, TablesTakeWhatTheLimitAllowsAndTheLogEveryFrame) {
    const LiveLimitCase& c = GetParam();
    const std::string frames = StmFrames(c.frames);
    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    std::vector<std::string> args{"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--csv",
                                  dir / "live.csv", "--log", dir / "live.kss"};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    BackgroundDecoder decoder(args, dir / "stderr");
    ASSERT_TRUE(server.Accept(kWait));
    ASSERT_TRUE(server.Send(Begin(frames), Begin(frames) + frames.size(), [] { return 4096; }));
    ASSERT_TRUE(WaitForLines(dir / "live.csv", static_cast<std::size_t>(c.csvRecords) + 1));
    if (*c.toldWhileRunning != '\0') {
        ASSERT_TRUE(WaitForText(dir / "stderr", c.toldWhileRunning)) << ReadFileBytes(dir / "stderr");
    }
    // Every frame has reached the log (each after an 11-byte stamp of the
    // clock at least), so the run has handled them all.
    const std::size_t logged = frames.size() + 11 * static_cast<std::size_t>(c.frames);
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (BytesSoFar(dir / "live.kss").size() < logged && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    decoder.Signal(SIGTERM);
    EXPECT_EQ(decoder.Wait(), c.exitCode) << ReadFileBytes(dir / "stderr");
    EXPECT_EQ(LineCount(ReadFileBytes(dir / "live.csv")), static_cast<std::size_t>(c.csvRecords) + 1);
    const DecoderRun load = RunDecoder({"--max-records", "0", "--kiss", dir / "live.kss"});
    EXPECT_EQ(LineCount(load.out), static_cast<std::size_t>(c.frames) + 1);
    if (*c.toldWhileRunning == '\0') {
        EXPECT_EQ(ReadFileBytes(dir / "stderr").find("full"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveCliRecordLimit,
    ::testing::Values(
        LiveLimitCase{"no_limit_unless_given", {}, 1003, 1003, "", 0},
        LiveLimitCase{"given_limit_is_told_when_it_fills",
                      {"--max-records", "2"},
                      3,
                      2,
                      "zelvora-decode: the STM32 table is full (--max-records 2): later STM32 frames make no record "
                      "and no CSV line; the KISS log keeps every frame\n",
                      1}),
    [](const ::testing::TestParamInfo<LiveLimitCase>& info) { return std::string(info.param.what); });

// A CSV that can take its header and then no more (a full disk, here a
// file-size limit) ends the run at once with exit status 1 and says why;
// the source stays connected, so only the failure can end the run.
TEST(LiveCli, CsvThatFailsAfterItsHeaderEndsTheRun) {
    const std::string frames = StmFrames(20);
    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    // A write beyond the limit fails with EFBIG instead of killing the child.
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    BackgroundDecoder decoder({"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--csv", dir / "live.csv"},
                              dir / "stderr");
    ::sigaction(SIGXFSZ, &before, nullptr);
    ASSERT_TRUE(decoder.Started());
    ASSERT_TRUE(server.Accept(kWait));
    ASSERT_TRUE(WaitForLines(dir / "live.csv", 1));
    const std::size_t header = ReadFileBytes(dir / "live.csv").size();
    const rlimit limit{header + 10, header + 10};
    ASSERT_EQ(::prlimit(decoder.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
    // The run may end, as it should, before every frame is sent: the send's failure is no fault.
    server.Send(Begin(frames), Begin(frames) + frames.size(), [] { return 82 * 2 + 4; });
    EXPECT_EQ(decoder.Wait(), 1) << ReadFileBytes(dir / "stderr");
    EXPECT_NE(ReadFileBytes(dir / "stderr").find("File too large"), std::string::npos) << ReadFileBytes(dir / "stderr");
}

// SIGTERM while the host name is still being looked up (a name server that
// never answers, in a network of the test's own) ends the run at once and
// successfully, as it does everywhere else: the lookup is not waited for.
TEST(LiveCli, SigtermDuringASlowLookupEndsTheRun) {
    RunInNetworkNamespace(
        []() -> std::string {
            TempDir dir;
            WriteFileBytes(dir / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:5 attempts:1\n");
            if (::mount((dir / "resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
                return std::string("cannot bind a name server's address over /etc/resolv.conf: ") + std::strerror(errno);
            // A name server that takes the queries and never answers.
            const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(53);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (silent < 0 || ::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return std::string("cannot listen on the name server port 53: ") + std::strerror(errno);
            BackgroundDecoder decoder({"--kiss-tcp", "slow-lookup.example:8100"}, dir / "stderr");
            EXPECT_TRUE(decoder.Started());
            pollfd query{silent, POLLIN, 0};
            EXPECT_EQ(::poll(&query, 1, static_cast<int>(std::chrono::milliseconds(kWait).count())), 1)
                << "no lookup reached the name server";
            decoder.Signal(SIGTERM);
            EXPECT_EQ(decoder.Wait(), 0) << ReadFileBytes(dir / "stderr");
            EXPECT_EQ(ReadFileBytes(dir / "stderr"), "");
            ::close(silent);
            return {};
        },
        true);
}

// The log of an earlier pass survives a new run that names it: refused
// (nothing connects, nothing is written) unless --append-log or
// --replace-log says what to do with it.
TEST(LiveCli, AnExistingLogIsKeptUnlessTheRunSaysWhatToDoWithIt) {
    const std::string pass = ReadFileBytes(SamplePath("pass-2020-07-21.kss").string());
    ASSERT_FALSE(pass.empty());
    const std::string earlier = "\xC0\x00an earlier pass\xC0";
    KissTcpServer server("127.0.0.1");
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    const std::string log = dir / "live.kss";
    const auto runOnce = [&](std::vector<std::string> extra) {
        WriteFileBytes(log, earlier);
        std::vector<std::string> args{"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()), "--once",
                                      "--csv", dir / "live.csv", "--log", log};
        args.insert(args.end(), extra.begin(), extra.end());
        BackgroundDecoder decoder(args, dir / "stderr");
        if (!extra.empty()) {
            EXPECT_TRUE(server.Accept(kWait));
            EXPECT_TRUE(server.Send(Begin(pass), Begin(pass) + pass.size(), [] { return 1000; }));
            server.DropClient();
        }
        return decoder.Wait();
    };

    EXPECT_EQ(runOnce({}), 2);
    EXPECT_NE(ReadFileBytes(dir / "stderr").find("the KISS log " + log + " exists: give --append-log"),
              std::string::npos)
        << ReadFileBytes(dir / "stderr");
    EXPECT_EQ(ReadFileBytes(log), earlier);

    ASSERT_EQ(runOnce({"--replace-log"}), 0) << ReadFileBytes(dir / "stderr");
    const std::string replaced = ReadFileBytes(log);
    EXPECT_EQ(replaced.find("an earlier pass"), std::string::npos);
    EXPECT_EQ(FileLoadCsv(log), FileLoadCsv(SamplePath("pass-2020-07-21.kss").string()));

    ASSERT_EQ(runOnce({"--append-log"}), 0) << ReadFileBytes(dir / "stderr");
    EXPECT_EQ(ReadFileBytes(log), earlier + replaced);
}

// The names in a folder that start with a dot: the temporaries of exports.
std::vector<std::string> HiddenNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.') names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A file run ended by SIGTERM or SIGINT while it writes (its input a FIFO
// that stays open) leaves the old outputs and no temporary file, and ends
// as the signal does.
TEST(FileRunInterrupted, LeavesTheOldOutputsAndNoTemporary) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        ASSERT_EQ(::mkfifo((dir / "pass.kss").c_str(), 0600), 0);
        WriteFileBytes(dir / "out.txt", "an older dump");
        BackgroundDecoder decoder({"--kiss", dir / "pass.kss", "--hexdump", dir / "out.txt", "--csv", dir / "out.csv"},
                                  dir / "stderr");
        ASSERT_TRUE(decoder.Started());
        const int fifo = ::open((dir / "pass.kss").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        const std::string pass = ReadFileBytes(SamplePath("pass-2020-07-21.kss").string());
        ASSERT_EQ(::write(fifo, pass.data(), pass.size()), static_cast<ssize_t>(pass.size()));
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (HiddenNames(dir.path()).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(HiddenNames(dir.path()).size(), 1u);
        decoder.Signal(signal);
        EXPECT_EQ(decoder.Wait(), 128 + signal) << ReadFileBytes(dir / "stderr");
        ::close(fifo);
        EXPECT_EQ(HiddenNames(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "an older dump");
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
}

// A run removes the temporaries that ended runs left beside its outputs,
// never those of a process that still runs nor other hidden files.
TEST(FileRunInterrupted, LeftoversOfEndedRunsAreRemovedByTheNextRun) {
    pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    TempDir dir;
    const std::string stale = ".out.csv.zelvora-" + std::to_string(ended) + "-a1B2c3";
    const std::string running = ".out.csv.zelvora-" + std::to_string(::getpid()) + "-a1B2c3";
    const std::string other = ".out.csv.other-" + std::to_string(ended) + "-a1B2c3";
    for (const std::string& name : {stale, running, other}) WriteFileBytes(dir / name, "part of an export");
    const DecoderRun run = RunDecoder({"--kiss", SamplePath("pass-2020-07-21.kss").string(), "--csv", dir / "out.csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> expected{running, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(HiddenNames(dir.path()), expected);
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

struct FailedStartCase {
    const char* what;
    bool csvBelowAFile; // else the log is below a regular file
    bool logExists;     // the log names an earlier pass's file, with --replace-log
};
void PrintTo(const FailedStartCase& c, std::ostream* os) { *os << c.what; }

class LiveCliFailedStart : public ::testing::TestWithParam<FailedStartCase> {};

// A run that cannot open one of its outputs changes no file: neither the
// earlier CSV nor the earlier log is emptied, and no new file is left.
TEST_P(LiveCliFailedStart, ChangesNoFile) {
    const FailedStartCase& c = GetParam();
    KissTcpServer listening("127.0.0.1"); // the system takes the connection without an accept
    ASSERT_TRUE(listening.Ok());
    TempDir dir;
    WriteFileBytes(dir / "file", "x");
    const std::string csv = c.csvBelowAFile ? dir / "file" + "/out.csv" : dir / "out.csv";
    const std::string log = c.csvBelowAFile ? dir / "pass.kss" : dir / "file" + "/pass.kss";
    if (!c.csvBelowAFile) WriteFileBytes(csv, "an older CSV\r\n");
    if (c.logExists) WriteFileBytes(log, "an earlier pass");
    std::vector<std::string> args{"--kiss-tcp", "127.0.0.1:" + std::to_string(listening.Port()), "--once",
                                  "--csv", csv, "--log", log};
    if (c.logExists) args.push_back("--replace-log");
    const DecoderRun run = RunDecoder(args);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    if (c.csvBelowAFile) {
        EXPECT_EQ(fs::exists(log), c.logExists);
        if (c.logExists) EXPECT_EQ(ReadFileBytes(log), "an earlier pass");
    } else {
        EXPECT_EQ(ReadFileBytes(csv), "an older CSV\r\n");
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected =
        c.csvBelowAFile ? (c.logExists ? std::vector<std::string>{"file", "pass.kss"} : std::vector<std::string>{"file"})
                        : std::vector<std::string>{"file", "out.csv"};
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveCliFailedStart,
                         ::testing::Values(FailedStartCase{"csv_fails_earlier_log_kept", true, true},
                                           FailedStartCase{"csv_fails_no_log_created", true, false},
                                           FailedStartCase{"log_fails_earlier_csv_kept", false, false}),
                         [](const ::testing::TestParamInfo<FailedStartCase>& info) { return std::string(info.param.what); });

struct LiveErrorCase {
    const char* what;
    // "{refusing}" and "{listening}" stand for the ports of two loopback
    // sockets, in the address and the message.
    std::string address;
    bool csvBelowAFile; // --csv names a path below a regular file
    int exitCode;
    const char* message;
};
void PrintTo(const LiveErrorCase& c, std::ostream* os) { *os << c.what; }

class LiveCliErrors : public ::testing::TestWithParam<LiveErrorCase> {};

// Each failure is told on standard error, and an existing CSV of that name
// is left as it was when no connection was made.
TEST_P(LiveCliErrors, ClearMessageAndExitStatus) {
    const LiveErrorCase& c = GetParam();
    KissTcpServer refusing("127.0.0.1", false); // bound, not listening: connections are refused
    KissTcpServer listening("127.0.0.1");       // the system takes the connection without an accept
    ASSERT_TRUE(refusing.Ok() && listening.Ok());
    auto withPorts = [&](std::string text) {
        for (const auto& [name, port] : {std::pair{std::string("{refusing}"), refusing.Port()},
                                         std::pair{std::string("{listening}"), listening.Port()}})
            if (const auto at = text.find(name); at != std::string::npos) text.replace(at, name.size(), std::to_string(port));
        return text;
    };
    const std::string address = withPorts(c.address);
    TempDir dir;
    WriteFileBytes(dir / "file", "x");
    WriteFileBytes(dir / "out.csv", "an older CSV\r\n");
    const std::string csv = c.csvBelowAFile ? dir / "file" + "/out.csv" : dir / "out.csv";
    const DecoderRun run = RunDecoder({"--kiss-tcp", address, "--once", "--csv", csv});
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(withPorts(c.message)), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "out.csv"), "an older CSV\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveCliErrors,
    ::testing::Values(
        LiveErrorCase{"refused", "127.0.0.1:{refusing}", false, 1,
                      "zelvora-decode: cannot connect to 127.0.0.1:{refusing}: Connection refused\n"},
        LiveErrorCase{"unknown_host", "no-such-host.invalid:8100", false, 1, "cannot find host no-such-host.invalid"},
        LiveErrorCase{"port_out_of_range", "127.0.0.1:70000", false, 2, "port out of range"},
        LiveErrorCase{"csv_cannot_be_written", "127.0.0.1:{listening}", true, 1, "cannot write"}),
    [](const ::testing::TestParamInfo<LiveErrorCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace zelvora::testing
