// zelvora-decode --archive: outputs made from the archive equal those of a
// file load of the same frames, the stations report, imports that a kill or
// a full disk cuts short, and archives that must be refused unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/sqlite_database.h"
#include "core/kiss_framing.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/run_decoder.h"
#include "tests/support/unprivileged_child.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kNoon = 1595332800000ULL; // 21.07.2020 12:00:00.000

// Beacon n: an STM32 frame whose bytes differ from every other n's.
Bytes Beacon(std::uint32_t n) {
    Bytes frame = TelemetryFrame(FrameKind::Stm);
    for (int i = 0; i < 4; ++i) frame[40 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    return frame;
}

// Beacons first..first+count-1, one a second from `start`, each after its stamp.
Bytes PassLog(std::uint32_t first, std::uint32_t count, std::uint64_t start) {
    Bytes log;
    for (std::uint32_t i = 0; i < count; ++i) {
        AppendKissFrame(log, TimeStampFrame(start + 1000ULL * i));
        AppendKissFrame(log, Beacon(first + i));
    }
    return log;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

std::string FramesLine(const std::string& db, int added, int receptions, int all) {
    return "archive " + db + ": " + std::to_string(added) + " frames added, " + std::to_string(receptions) +
           " receptions added to frames already kept, " + std::to_string(all) + " frames in all\n";
}

std::int64_t CountFrames(const std::string& db) {
    archive::Database check;
    if (!check.Open(db, SQLITE_OPEN_READONLY)) return -1;
    return check.QueryInt("SELECT count(*) FROM frame").value_or(-1);
}

std::string IntegrityOf(const std::string& db) {
    archive::Database check;
    if (!check.Open(db, SQLITE_OPEN_READWRITE)) return check.Error();
    archive::Statement statement;
    if (!statement.Prepare(check, "PRAGMA integrity_check") || statement.Next() != archive::Statement::Step::Row)
        return check.Error();
    return std::string(statement.Text(0));
}

// A file load and an archive of the same frames, in time order, give the same
// bytes in every output; so does a later run that only reads the archive.
struct SameOutputsCase {
    const char* name;
    std::string command; // --kiss or --satnogs
    fs::path input;
    std::vector<std::string> extra;   // --record N, --fields and a range
    std::vector<std::string> outputs; // of csv, avr-csv, tlm, hexdump, summary
    const char* golden;               // the golden files of that file load, or nullptr
};
void PrintTo(const SameOutputsCase& c, std::ostream* os) { *os << c.name; }

class ArchiveOutputs : public ::testing::TestWithParam<SameOutputsCase> {};

std::string GoldenName(const std::string& output) {
    return output == "csv" ? "csv" : output == "tlm" ? "tlm" : output == "avr-csv" ? "avr.csv"
           : output == "extract" ? "extract.csv" : output + ".txt";
}

TEST_P(ArchiveOutputs, EqualAFileLoadOfTheSameFramesByteForByte) {
    const SameOutputsCase& c = GetParam();
    TempDir dir;
    const std::string db = dir / "mission.db";
    auto runWith = [&](std::vector<std::string> args, const std::string& prefix) {
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        for (const std::string& output : c.outputs) {
            args.push_back("--" + output);
            args.push_back(dir / (prefix + output));
        }
        return RunDecoder(args);
    };
    const DecoderRun load = runWith({c.command, c.input.string()}, "load.");
    ASSERT_EQ(load.exitCode, 0) << load.err;
    const DecoderRun added = runWith({"--archive", db, "--station", "OK0ZV", c.command, c.input.string()}, "added.");
    ASSERT_EQ(added.exitCode, 0) << added.err;
    const std::int64_t frames = CountFrames(db);
    EXPECT_EQ(added.err, FramesLine(db, static_cast<int>(frames), 0, static_cast<int>(frames)));
    const DecoderRun read = runWith({"--archive", db}, "read.");
    ASSERT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.err, FramesLine(db, 0, 0, static_cast<int>(frames)));

    for (const std::string& output : c.outputs) {
        const std::string expected = ReadFileBytes(dir / ("load." + output));
        EXPECT_EQ(ReadFileBytes(dir / ("added." + output)), expected) << output;
        // The summary tells of the files read in this run: a run without inputs has none.
        if (output != "summary") {
            EXPECT_EQ(ReadFileBytes(dir / ("read." + output)), expected) << output;
        }
        const fs::path golden = c.golden != nullptr ? GoldenPath(std::string(c.golden) + "." + GoldenName(output)) : fs::path();
        if (!golden.empty() && fs::exists(golden)) {
            EXPECT_EQ(expected, ReadFileBytes(golden)) << output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ArchiveOutputs,
    ::testing::Values(
        SameOutputsCase{"samples_kiss", "--kiss", SamplePath("pass-2020-07-21.kss"), {"--record", "5"},
                        {"csv", "avr-csv", "tlm", "hexdump"}, "samples-kiss-record-5"},
        SameOutputsCase{"peer_gr_satellites", "--kiss", PeerLogPath("gr-satellites-kiss-file-sink.kss"), {},
                        {"csv", "avr-csv", "tlm", "hexdump"}, "peer-gr-satellites"},
        SameOutputsCase{"samples_satnogs", "--satnogs", SamplePath("satnogs-2020-07-21.csv"), {"--record", "3"},
                        {"csv", "avr-csv", "tlm", "hexdump", "summary"}, nullptr},
        // The extract of both frame kinds, and of a range of them.
        SameOutputsCase{"samples_kiss_extract", "--kiss", SamplePath("pass-2020-07-21.kss"),
                        {"--fields", "runtime,battery_voltage_tx,rssi_analog"}, {"extract"}, nullptr},
        SameOutputsCase{"samples_kiss_extract_range", "--kiss", SamplePath("pass-2020-07-21.kss"),
                        {"--fields", "runtime,battery_voltage_tx,stm32_temp,rssi_analog", "--from",
                         "2020-07-21T09:42:00", "--to", "2020-07-21T09:43:05"},
                        {"extract"}, "extract-samples-range"}),
    [](const ::testing::TestParamInfo<SameOutputsCase>& info) { return std::string(info.param.name); });

TEST(ArchiveCli, StationsReportAndRangeOfTwoStations) {
    TempDir dir;
    const std::string db = dir / "mission.db";
    // OK0ZV hears beacons 1..4, DL0ABC beacons 3..6 two seconds later.
    WriteBytes(dir / "ok0zv.kss", PassLog(1, 4, kNoon));
    WriteBytes(dir / "dl0abc.kss", PassLog(3, 4, kNoon + 2000 + 2000));
    const DecoderRun run = RunDecoder({"--archive", db, "--station", "OK0ZV", "--kiss", dir / "ok0zv.kss", "--station",
                                       "DL0ABC", "--kiss", dir / "dl0abc.kss", "--stations-report", dir / "stations.csv",
                                       "--from", "2020-07-21T12:00:02", "--to", "2020-07-21T12:00:07", "--csv",
                                       dir / "range.csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, FramesLine(db, 6, 2, 6));
    EXPECT_EQ(ReadFileBytes(dir / "stations.csv"),
              "station;frames;first;last;only_here\r\n"
              "DL0ABC;4;21.07.2020 12:00:04.000;21.07.2020 12:00:07.000;2\r\n"
              "OK0ZV;4;21.07.2020 12:00:00.000;21.07.2020 12:00:03.000;2\r\n");
    // Beacons 3 and 4 take OK0ZV's times (12:00:02, 12:00:03), beacon 5
    // DL0ABC's (12:00:06); beacon 6 at 12:00:07 lies at the range's end.
    const std::string csv = ReadFileBytes(dir / "range.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 3);
    for (const char* time : {"12:00:02.000", "12:00:03.000", "12:00:06.000"})
        EXPECT_NE(csv.find(std::string("\r\n21.07.2020 ") + time + ";"), std::string::npos) << time;
}

TEST(ArchiveCli, OptionsOfTheArchiveNeedIt) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--station", "A", "--kiss", SamplePath("pass-2020-07-21.kss")},
          std::vector<std::string>{"--kiss", SamplePath("pass-2020-07-21.kss"), "--from", "2020-07-21"},
          std::vector<std::string>{"--archive", dir / "a.db", "--to", "21.07.2020"},
          std::vector<std::string>{"--archive", dir / "a.db", "--stations-report", dir / "x.csv", "--csv", dir / "./x.csv"}}) {
        const DecoderRun run = RunDecoder(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1] << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "a.db"));
}

TEST(ArchiveCli, AnOutputOntoTheArchiveIsRefused) {
    TempDir dir;
    const std::string db = dir / "mission.db";
    ASSERT_EQ(RunDecoder({"--archive", db, "--kiss", SamplePath("pass-2020-07-21.kss")}).exitCode, 0);
    const std::string before = ReadFileBytes(db);
    const DecoderRun run = RunDecoder({"--archive", db, "--csv", db});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(db), before);
    EXPECT_EQ(IntegrityOf(db), "ok");
}

// A child killed while it adds a file (read from a FIFO that is still being
// written) leaves an archive that opens, passes the integrity check and
// holds every file added before.
TEST(ArchiveCli, AKillDuringAnImportKeepsEveryFinishedInput) {
    TempDir dir;
    const std::string db = dir / "mission.db";
    WriteBytes(dir / "first.kss", PassLog(1, 50, kNoon));
    ASSERT_EQ(RunDecoder({"--archive", db, "--kiss", dir / "first.kss"}).exitCode, 0);
    const std::string fifo = dir / "pass.kss";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(ZELVORA_DECODE_PATH, ZELVORA_DECODE_PATH, "--archive", db.c_str(), "--kiss", fifo.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The FIFO opens once the child reads it; a child that ended first fails the test.
    int fd = -1;
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        int status = 0;
        ASSERT_EQ(errno, ENXIO);
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the decoder ended before reading";
        ::usleep(1000);
    }
    ::fcntl(fd, F_SETFL, 0);
    // Every write returns once the child has taken all but a pipe's worth of it.
    const Bytes pass = PassLog(1000, 40000, kNoon + 3600000);
    const std::size_t half = pass.size() / 2;
    ASSERT_EQ(::write(fd, pass.data(), half), static_cast<ssize_t>(half));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    ::close(fd);

    EXPECT_EQ(IntegrityOf(db), "ok");
    EXPECT_EQ(CountFrames(db), 50);
    const DecoderRun after = RunDecoder({"--archive", db, "--kiss", dir / "first.kss"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.err, FramesLine(db, 0, 0, 50));
}

// Files that are no archive of ours, or of a newer schema: refused with a
// message, exit status 1, not a byte changed.
struct BadArchiveCase {
    const char* name;
    void (*make)(const std::string& path);
    const char* message;
};

void SqliteFile(const std::string& path, const char* sql) {
    archive::Database db;
    ASSERT_TRUE(db.Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    ASSERT_TRUE(db.Exec(sql)) << db.Error();
}

class BadArchive : public ::testing::TestWithParam<BadArchiveCase> {};

TEST_P(BadArchive, IsRefusedUnchanged) {
    const BadArchiveCase& c = GetParam();
    TempDir dir;
    const std::string db = dir / "mission.db";
    c.make(db);
    const std::string before = ReadFileBytes(db);
    const DecoderRun run = RunDecoder({"--archive", db, "--kiss", SamplePath("pass-2020-07-21.kss"), "--csv", dir / "out.csv"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(db), before);
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, BadArchive,
    ::testing::Values(
        BadArchiveCase{"TextFile",
                       [](const std::string& path) { WriteFileBytes(path, std::string(8192, 'x') + "\r\n"); },
                       "is not a mission archive (not an SQLite database)"},
        BadArchiveCase{"OtherProgramsDatabase",
                       [](const std::string& path) { SqliteFile(path, "CREATE TABLE t(x); INSERT INTO t VALUES(1)"); },
                       "is not a mission archive (an SQLite database of another program)"},
        BadArchiveCase{"NewerSchema",
                       [](const std::string& path) {
                           ASSERT_EQ(RunDecoder({"--archive", path, "--kiss", FixturePath("a-first.kss")}).exitCode, 0);
                           SqliteFile(path, "PRAGMA user_version=2");
                       },
                       "has schema version 2, newer than this program's 1"}),
    [](const ::testing::TestParamInfo<BadArchiveCase>& info) { return std::string(info.param.name); });

// Permission checks do not bind root: the run is made as nobody.
TEST(ArchiveCli, AReadOnlyArchiveIsReadButNotAddedTo) {
    RunAsUnprivilegedUser([] {
        TempDir dir;
        const std::string db = dir / "mission.db";
        ASSERT_EQ(RunDecoder({"--archive", db, "--kiss", FixturePath("a-first.kss")}).exitCode, 0);
        ASSERT_EQ(::chmod(db.c_str(), 0444), 0);
        const std::string before = ReadFileBytes(db);
        const DecoderRun add = RunDecoder({"--archive", db, "--kiss", SamplePath("pass-2020-07-21.kss")});
        EXPECT_EQ(add.exitCode, 1);
        EXPECT_NE(add.err.find("the archive " + db + " is read-only"), std::string::npos) << add.err;
        EXPECT_EQ(ReadFileBytes(db), before);
        const DecoderRun read = RunDecoder({"--archive", db, "--csv", dir / "out.csv"});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        EXPECT_TRUE(fs::exists(dir / "out.csv"));
    });
}

// A full disk, as any user meets it: the file size limit (RLIMIT_FSIZE binds
// root too) stops the archive's growth part-way through a file.
TEST(ArchiveCli, AFullDiskKeepsWhatWasKeptBefore) {
    TempDir dir;
    const std::string db = dir / "mission.db";
    WriteBytes(dir / "first.kss", PassLog(1, 50, kNoon));
    WriteBytes(dir / "big.kss", PassLog(1000, 20000, kNoon + 3600000));
    ASSERT_EQ(RunDecoder({"--archive", db, "--kiss", dir / "first.kss"}).exitCode, 0);
    const std::string before = ReadFileBytes(db);

    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignored, SIGXFSZ leaves the write to fail with EFBIG; the decoder inherits both.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = static_cast<rlim_t>(before.size()) + 64 * 1024;
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        const DecoderRun run = RunDecoder({"--archive", db, "--kiss", dir / "big.kss"});
        const bool told = run.exitCode == 1 && run.err.find("cannot write to the archive " + db) != std::string::npos;
        if (!told) std::fprintf(stderr, "exit %d: %s\n", run.exitCode, run.err.c_str());
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(IntegrityOf(db), "ok");
    EXPECT_EQ(CountFrames(db), 50);
}

} // namespace
} // namespace zelvora::testing
