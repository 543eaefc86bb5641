// zelvora-decode's interface: usage errors, exit status, where outputs go,
// and the outputs it refuses or fails to write.
#include <gtest/gtest.h>

#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/kiss_bytes.h"
#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

// Gives a string path, because RunDecoder argument lists are strings.
std::string Fixture(const char* name) { return FixturePath(name).string(); }

// Counts '\n' bytes: a CRLF line counts once, and a last line without a newline does not count.
int CountLines(const std::string& text) {
    int lines = 0;
    for (char ch : text) lines += ch == '\n';
    return lines;
}

struct UsageCase {
    const char* what;
    std::vector<std::string> args;
};
// The label, not the bytes, names a case in test lists and failure messages.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.what; }

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Every usage error exits 2, writes nothing to standard output and puts the usage text on standard
// error.
TEST_P(UsageErrors, ExitTwoWithUsageOnStandardError) {
    const DecoderRun run = RunDecoder(GetParam().args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: zelvora-decode"), std::string::npos) << run.err;
}

// The files named (a.kss, x.csv) need not exist. An unreadable input would give exit 1, so exit 2
// shows the arguments were refused before any input was read.
INSTANTIATE_TEST_SUITE_P(
    Cli, UsageErrors,
    ::testing::Values(UsageCase{"no arguments", {}},
                      UsageCase{"no input command", {"--csv", "out.csv"}},
                      UsageCase{"kiss without files", {"--kiss"}},
                      UsageCase{"kiss without files before an option", {"--kiss", "--csv", "x.csv"}},
                      UsageCase{"satnogs without files", {"--kiss", "a.kss", "--satnogs"}},
                      UsageCase{"argument outside a list", {"a.kss", "--kiss", "b.kss"}},
                      UsageCase{"argument after an output value", {"--kiss", "a.kss", "--csv", "x.csv", "y.csv"}},
                      UsageCase{"unknown option", {"--kiss", "a.kss", "--pdf", "x.pdf"}},
                      UsageCase{"unknown option alone", {"--kiss", "a.kss", "--"}},
                      UsageCase{"output without value", {"--kiss", "a.kss", "--csv"}},
                      UsageCase{"output value that is an option", {"--kiss", "a.kss", "--tlm", "--csv", "x"}},
                      UsageCase{"repeated output", {"--kiss", "a.kss", "--csv", "x", "--csv", "y"}},
                      UsageCase{"repeated record", {"--kiss", "a.kss", "--record", "1", "--record", "2"}},
                      UsageCase{"record zero", {"--kiss", "a.kss", "--record", "0"}},
                      UsageCase{"record negative", {"--kiss", "a.kss", "--record", "-1"}},
                      UsageCase{"record not a number", {"--kiss", "a.kss", "--record", "5x"}},
                      UsageCase{"record limit negative", {"--kiss", "a.kss", "--max-records", "-1"}},
                      UsageCase{"record limit not a number", {"--kiss", "a.kss", "--max-records", "all"}},
                      UsageCase{"record limit without value", {"--kiss", "a.kss", "--max-records"}},
                      UsageCase{"repeated record limit", {"--kiss", "a.kss", "--max-records", "0", "--max-records", "0"}},
                      UsageCase{"record empty", {"--kiss", "a.kss", "--record", ""}},
                      UsageCase{"record without value", {"--kiss", "a.kss", "--record"}},
                      UsageCase{"kiss tcp without address", {"--kiss-tcp"}},
                      UsageCase{"kiss tcp without port", {"--kiss-tcp", "localhost"}},
                      UsageCase{"kiss tcp with files", {"--kiss-tcp", "127.0.0.1:8100", "--kiss", "a.kss"}},
                      UsageCase{"kiss tcp with a report", {"--kiss-tcp", "127.0.0.1:8100", "--tlm", "x"}},
                      UsageCase{"repeated kiss tcp", {"--kiss-tcp", "h:1", "--kiss-tcp", "h:2"}},
                      UsageCase{"log without kiss tcp", {"--kiss", "a.kss", "--log", "x.kss"}},
                      UsageCase{"once without kiss tcp", {"--kiss", "a.kss", "--once"}},
                      UsageCase{"append log without log", {"--kiss-tcp", "h:1", "--append-log"}},
                      UsageCase{"replace log without kiss tcp", {"--kiss", "a.kss", "--replace-log"}},
                      UsageCase{"append and replace log", {"--kiss-tcp", "h:1", "--log", "x.kss", "--append-log",
                                                           "--replace-log"}},
                      UsageCase{"repeated append log", {"--kiss-tcp", "h:1", "--log", "x.kss", "--append-log",
                                                        "--append-log"}},
                      UsageCase{"limits without file", {"--kiss", "a.kss", "--limits"}},
                      UsageCase{"limits from standard input", {"--kiss", "a.kss", "--limits", "-"}},
                      UsageCase{"repeated limits", {"--kiss", "a.kss", "--limits", "a.toml", "--limits", "b.toml"}},
                      UsageCase{"limits report without limits", {"--kiss", "a.kss", "--limits-report", "r.txt"}},
                      UsageCase{"live limits report without limits", {"--kiss-tcp", "h:1", "--limits-report", "r.txt"}},
                      UsageCase{"fields without extract", {"--kiss", "a.kss", "--fields", "id"}},
                      UsageCase{"extract without fields", {"--kiss", "a.kss", "--extract", "x.csv"}},
                      UsageCase{"fields empty", {"--kiss", "a.kss", "--fields", "", "--extract", "x.csv"}},
                      UsageCase{"fields with an empty key", {"--kiss", "a.kss", "--fields", "id,", "--extract", "x.csv"}},
                      UsageCase{"fields with a key twice", {"--kiss", "a.kss", "--fields", "id,tc,id", "--extract", "x"}},
                      UsageCase{"fields by caption", {"--kiss", "a.kss", "--fields", "ID", "--extract", "x.csv"}},
                      UsageCase{"repeated fields", {"--kiss", "a.kss", "--fields", "id", "--fields", "tc", "--extract", "x"}},
                      UsageCase{"range without extract", {"--kiss", "a.kss", "--to", "2020-07-21", "--csv", "x"}},
                      UsageCase{"extract of a live run", {"--kiss-tcp", "h:1", "--fields", "id", "--extract", "x"}}),
    [](const ::testing::TestParamInfo<UsageCase>& info) {
        std::string name;
        // Test names cannot contain spaces, so each space becomes an underscore: "no arguments"
        // becomes no_arguments.
        for (const char* p = info.param.what; *p; ++p) name += (*p == ' ') ? '_' : *p;
        return name;
    });

// The user learns which key is wrong, and nothing is read or written.
TEST(FieldExtract, AnUnknownKeyIsNamed) {
    TempDir dir;
    const DecoderRun run = RunDecoder({"--kiss", SamplePath("pass-2020-07-21.kss").string(), "--fields",
                                       "runtime,battery_volt,tc", "--extract", dir / "x.csv"});
    EXPECT_EQ(run.exitCode, 2);
    // rfind(prefix, 0) == 0 checks that standard error starts with the prefix; the text after the
    // parenthesis is not checked.
    EXPECT_EQ(run.err.rfind("zelvora-decode: --fields: unknown field key: battery_volt (", 0), 0u) << run.err;
    // The refusal comes before any output file is created.
    EXPECT_FALSE(fs::exists(dir / "x.csv"));
}

TEST(CliInfo, HelpGoesToStandardOutput) {
    // --kiss without files would be a usage error, yet --help after it still exits 0, with the
    // usage on standard output and nothing on standard error.
    const DecoderRun run = RunDecoder({"--kiss", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("Usage: zelvora-decode", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(CliInfo, VersionNamesProgramAndVersionLine) {
    const DecoderRun run = RunDecoder({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // The whole line is compared, including the spacing and the trailing newline.
    EXPECT_EQ(run.out, "zelvora-decode Version 0.2    (21 Jul 2020)\n");
}

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each CRLF ends one line; start moves two bytes past it.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // A last piece with no CRLF after it still becomes a line, while a text ending in CRLF gets no
    // empty last line.
    if (start != text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> SplitAt(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Each separator ends one part; start moves one byte past it.
    for (std::size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(line.substr(start, end - start));
    // The piece after the last separator is always added, so "a;" gives {"a", ""} and an empty
    // line gives one empty part.
    parts.push_back(line.substr(start));
    return parts;
}

// The listing is a contract for limits files, database columns and field
// lists: it is held against a golden file, and its captions against the
// header the CSV export writes.
TEST(CliInfo, ListFieldsGivesOneLinePerFieldWithItsKey) {
    // --list-fields is accepted after --kiss without files and --csv without a value; the listing
    // goes to standard output.
    const DecoderRun run = RunDecoder({"--kiss", "--list-fields", "--csv"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadFileBytes(GoldenPath("list-fields.txt")));

    // A run with no output options writes the CSV to standard output; its first CRLF line is the
    // header.
    const DecoderRun csv = RunDecoder({"--kiss", SamplePath("pass-2020-07-21.kss").string()});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    const std::vector<std::string> header = SplitAt(SplitCrLf(csv.out).at(0), ';');
    const std::vector<std::string> lines = SplitCrLf(run.out);
    // 45 fields, one line each.
    ASSERT_EQ(lines.size(), 45u);
    // The listing ends in CRLF, so the split adds no empty last line.
    ASSERT_EQ(run.out.substr(run.out.size() - 2), "\r\n");
    std::set<std::string> keys;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> columns = SplitAt(lines[i], ';');
        ASSERT_EQ(columns.size(), 5u) << lines[i];
        // Column 0 is the field's index, counting from 0.
        EXPECT_EQ(columns[0], std::to_string(i));
        EXPECT_TRUE(keys.insert(columns[1]).second) << columns[1];
        // Column 2 must match header column i + 1, because header column 0 is the time.
        EXPECT_EQ(columns[2], header.at(i + 1)); // after "time"
        // Fields 0 to 30 (31 of them) belong to STM records and 31 to 44 (14 of them) to AVR
        // records; column 3 is not checked here.
        EXPECT_EQ(columns[4], i <= 30 ? "stm" : "avr");
    }
}

TEST(CliOutputs, WithoutOutputOptionsCsvGoesToStandardOutput) {
    TempDir dir;
    const DecoderRun run = RunDecoder({"--kiss", Fixture("edge-cases.kss")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // With no output option at all, only the CSV is written, to standard output.
    EXPECT_EQ(run.out, ReadFileBytes(GoldenPath("edge-kiss-record-3.csv")));
}

// A KISS log of count STM32 frames (82 bytes each, no time stamps).
std::string StmLog(int count) {
    // One 82-byte frame carrying the STM signature, wrapped as a one-frame KISS log.
    const Bytes frame = KissLog({Frame82(0x00, 1, SignatureBytes(FrameKind::Stm), 0x01)});
    std::string log;
    // Repeating the same bytes gives count identical frames, each with no stamp before it.
    for (int i = 0; i < count; ++i) log.append(frame.begin(), frame.end());
    return log;
}

TEST(CliOutputs, SeveralStandardOutputsComeInFixedOrder) {
    // Asked for in the opposite order: csv, avr csv, tlm, hexdump, summary all the same.
    const DecoderRun run = RunDecoder({"--satnogs", Fixture("edge-cases.csv"), "--kiss", Fixture("B-second.kss"),
                                       "--summary", "-", "--hexdump", "-", "--tlm", "-", "--avr-csv", "-", "--csv", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    TempDir dir;
    const DecoderRun files = RunDecoder({"--satnogs", Fixture("edge-cases.csv"), "--kiss", Fixture("B-second.kss"),
                                         "--csv", dir / "c", "--avr-csv", dir / "a", "--tlm", dir / "t", "--hexdump",
                                         dir / "h", "--summary", dir / "s"});
    ASSERT_EQ(files.exitCode, 0) << files.err;
    // Whatever order the options came in, standard output holds csv, avr-csv, tlm, hexdump and
    // summary in that order, each equal to its file output.
    EXPECT_EQ(run.out, ReadFileBytes(dir / "c") + ReadFileBytes(dir / "a") + ReadFileBytes(dir / "t") +
                           ReadFileBytes(dir / "h") + ReadFileBytes(dir / "s"));
    EXPECT_EQ(CountLines(ReadFileBytes(dir / "s")), 2); // the SatNOGS file's summary is kept across commands
}

// A hex-dump log larger than one output block is written while the logs are
// read only when it is the first output on standard output; after the AVR
// CSV there it must wait its turn.
TEST(CliOutputs, LargeHexDumpWaitsForAnEarlierStandardOutput) {
    TempDir dir;
    const std::string log = dir / "long.kss";
    WriteFileBytes(log, StmLog(5000)); // some 1.4 MB of hex-dump lines, more than one block
    // --max-records 0 lifts the table limit, so all 5000 frames become records and hex lines.
    const DecoderRun run = RunDecoder({"--max-records", "0", "--kiss", log, "--hexdump", "-", "--avr-csv", "-"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const DecoderRun files = RunDecoder(
        {"--max-records", "0", "--kiss", log, "--avr-csv", dir / "a", "--hexdump", dir / "h"});
    ASSERT_EQ(files.exitCode, 0) << files.err;
    // Standard output starts with the AVR CSV header although --hexdump was named first, so the
    // large hex dump was held back behind it.
    EXPECT_EQ(run.out.substr(0, 5), "time;");
    EXPECT_EQ(run.out, ReadFileBytes(dir / "a") + ReadFileBytes(dir / "h"));
}

TEST(CliInputs, UnreadableInputsAreReportedAndOutputsStillWritten) {
    TempDir dir;
    const std::string missing = dir / "missing.kss";
    const std::string folder = dir.path().string();
    const DecoderRun run = RunDecoder(
        {"--kiss", missing, Fixture("edge-cases.kss"), folder, "--csv", dir / "out.csv", "--record", "3", "--tlm", "-"});
    // Exit 1 reports the unreadable inputs, while the run still completes.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("zelvora-decode: cannot read " + missing + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zelvora-decode: cannot read " + folder + ": "), std::string::npos) << run.err;
    // Exactly one line for each unreadable input, and nothing else.
    EXPECT_EQ(CountLines(run.err), 2) << run.err;
    // The unreadable files are read as empty ones: the outputs are those of the good file alone.
    EXPECT_EQ(ReadFileBytes(dir / "out.csv"), ReadFileBytes(GoldenPath("edge-kiss-record-3.csv")));
    EXPECT_EQ(run.out, ReadFileBytes(GoldenPath("edge-kiss-record-3.tlm")));
}

TEST(CliInputs, FileNamesStartingWithOneDashAreFiles) {
    TempDir dir;
    fs::copy_file(FixturePath("edge-cases.kss"), dir.path() / "-pass.kss");
    // Run inside the folder so the relative name is found; one leading dash does not make it an
    // option.
    const DecoderRun run = RunDecoder({"--kiss", "-pass.kss"}, "C", dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, ReadFileBytes(GoldenPath("edge-kiss-record-3.csv")));
}

TEST(CliOutputs, AnOutputOntoAnInputIsRefused) {
    TempDir dir;
    const std::string input = dir / "obs.csv";
    fs::copy_file(FixturePath("edge-cases.csv"), input);
    const std::string before = ReadFileBytes(input);
    // The same file under another name (a hard link) is refused as well.
    fs::create_hard_link(input, dir.path() / "OBS.CSV");

    const DecoderRun run = RunDecoder(
        {"--satnogs", input, "--csv", input, "--summary", dir / "OBS.CSV", "--tlm", dir / "obs.tlm"});
    // Exit 1, not the 2 of a usage error: this refusal concerns files, not arguments.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(input), before);
    EXPECT_NE(run.err.find(input), std::string::npos) << run.err;
    // One line for --csv onto the input and one for --summary onto its hard link.
    EXPECT_EQ(CountLines(run.err), 2) << run.err;
    // The unrelated report is still written.
    EXPECT_TRUE(fs::exists(dir / "obs.tlm"));
}

struct SameFileCase {
    const char* what;
    std::vector<std::string> outputs; // options and names below the test's folder ("sub" is a folder, "old" a file)
    const char* error;                // empty: the run goes ahead
};
void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.what; }

class CliSameOutputFile : public ::testing::TestWithParam<SameFileCase> {};

// Two outputs that write one file under different spellings are refused
// before anything is read or written; the file stays as it was.
TEST_P(CliSameOutputFile, IsRefusedBeforeAnythingIsWritten) {
    const SameFileCase& c = GetParam();
    TempDir dir;
    // A folder, a file with known content, and a symlink and a hard link to that file let the
    // cases name one file under several spellings.
    fs::create_directory(dir.path() / "sub");
    WriteFileBytes(dir / "old", "kept");
    fs::create_symlink(dir / "old", dir / "link");
    fs::create_hard_link(dir / "old", dir / "hard");
    // Labels starting with "live" run a --kiss-tcp session with --once on loopback port 1; the
    // others read the edge-case KISS fixture.
    std::vector<std::string> args = std::string(c.what).rfind("live", 0) == 0
                                        ? std::vector<std::string>{"--kiss-tcp", "127.0.0.1:1", "--once"}
                                        : std::vector<std::string>{"--kiss", Fixture("edge-cases.kss")};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const DecoderRun run = RunDecoder(args, "C", dir.path());
    // An empty error means only success is checked.
    if (std::string(c.error).empty()) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return;
    }
    EXPECT_EQ(run.exitCode, 2);
    // Standard error must be exactly this one line.
    EXPECT_EQ(run.err, std::string("zelvora-decode: ") + c.error + "\n");
    EXPECT_EQ(ReadFileBytes(dir / "old"), "kept");
    // The refused run creates no new output file.
    EXPECT_FALSE(fs::exists(dir / "new.csv"));
}

// One file is caught through ./, sub/.., a symlink or a hard link. /dev/null may take two outputs,
// and sub/new.csv is a different file from new.csv.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSameOutputFile,
    ::testing::Values(
        SameFileCase{"live_csv_and_log_through_dot", {"--csv", "new.csv", "--log", "./new.csv"}, "--csv and --log name the same file"},
        SameFileCase{"live_log_through_a_folder_and_back", {"--log", "sub/../new.csv", "--csv", "new.csv"},
                     "--csv and --log name the same file"},
        SameFileCase{"live_existing_file_through_a_link", {"--csv", "old", "--log", "link", "--replace-log"},
                     "--csv and --log name the same file"},
        SameFileCase{"report_over_the_csv", {"--csv", "new.csv", "--tlm", "new.csv"}, "--csv and --tlm name the same file"},
        SameFileCase{"hard_link", {"--tlm", "old", "--hexdump", "hard"}, "--tlm and --hexdump name the same file"},
        SameFileCase{"limits_report_over_the_csv",
                     {"--csv", "new.csv", "--limits", Fixture("limits.toml"), "--limits-report", "./new.csv"},
                     "--csv and --limits-report name the same file"},
        SameFileCase{"output_over_the_limits_file", {"--limits", "old", "--csv", "link"},
                     "--limits and --csv name the same file"},
        SameFileCase{"live_report_over_the_limits_file", {"--limits", "old", "--limits-report", "hard"},
                     "--limits and --limits-report name the same file"},
        SameFileCase{"devices_take_several_outputs", {"--csv", "/dev/null", "--tlm", "/dev/null"}, ""},
        SameFileCase{"different_files", {"--csv", "new.csv", "--tlm", "sub/new.csv"}, ""}),
    [](const ::testing::TestParamInfo<SameFileCase>& info) { return std::string(info.param.what); });

// `zelvora-decode --kiss FIFO --hexdump - | head`: once the log is all that is
// asked for and its reader has gone, the run stops reading an input that
// never ends, and says why.
TEST(CliOutputs, AStreamedLogWhoseReaderWentEndsAnEndlessRun) {
    std::signal(SIGPIPE, SIG_IGN); // the feeding thread learns of the end by EPIPE
    TempDir dir;
    const std::string fifo = dir / "endless.kss";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string pass = ReadFileBytes(SamplePath("pass-2020-07-21.kss"));
    // Opening the FIFO for writing blocks until the decoder opens it for reading; then the pass is
    // written again and again until a write fails.
    std::thread source([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // If the open fails, the thread gives up at once, so join still returns.
        if (fd < 0) return;
        while (::write(fd, pass.data(), pass.size()) > 0) {
        }
        ::close(fd);
    });
    const DecoderRun run = RunDecoderStdoutReaderGone({"--kiss", fifo, "--hexdump", "-"});
    // join returns only after the decoder closes the FIFO and a write fails with EPIPE, so a run
    // that kept reading would hang here.
    source.join();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("zelvora-decode: cannot write the hex-dump log to standard output: "), std::string::npos)
        << run.err;
}

TEST(CliOutputs, StandardOutputWithoutReaderFailsAndTheFilesAreStillWritten) {
    // zelvora-decode ... --csv - --tlm FILE | head -0: the CSV cannot be
    // written, which must not end the program before the report is.
    TempDir dir;
    const DecoderRun run = RunDecoderStdoutReaderGone(
        {"--kiss", Fixture("edge-cases.kss"), "--csv", "-", "--record", "3", "--tlm", dir / "r.tlm"});
    EXPECT_EQ(run.exitCode, 1);
    // Standard error starts with the CSV message and is that message alone.
    EXPECT_EQ(run.err.rfind("zelvora-decode: cannot write the CSV export to standard output: ", 0), 0u) << run.err;
    EXPECT_EQ(CountLines(run.err), 1) << run.err;
    ASSERT_TRUE(fs::exists(dir / "r.tlm"));
    // The report matches its golden file even though the CSV failed.
    EXPECT_EQ(ReadFileBytes(dir / "r.tlm"), ReadFileBytes(GoldenPath("edge-kiss-record-3.tlm")));
}

TEST(CliOutputs, HelpAndVersionToAClosedPipeFail) {
    // Each of these writes only to standard output and must exit 1, not 0, when that write fails.
    for (const char* option : {"--help", "--version", "--list-fields"}) {
        const DecoderRun run = RunDecoderStdoutReaderGone({option});
        EXPECT_EQ(run.exitCode, 1) << option;
        EXPECT_EQ(run.err.rfind("zelvora-decode: cannot write to standard output: ", 0), 0u) << run.err;
    }
}

TEST(CliOutputs, AnExistingOutputIsReplacedKeepingItsPermissions) {
    TempDir dir;
    const std::string csv = dir / "out.csv";
    // A 100000-byte file with mode 0640 (owner read-write, group read) is replaced.
    WriteFileBytes(csv, std::string(100000, 'x'));
    fs::permissions(csv, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const DecoderRun run = RunDecoder({"--kiss", Fixture("edge-cases.kss"), "--csv", csv});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The content equals the shorter golden CSV exactly, so no old bytes are left after it.
    EXPECT_EQ(ReadFileBytes(csv), ReadFileBytes(GoldenPath("edge-kiss-record-3.csv")));
    EXPECT_EQ(fs::status(csv).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(CliInputs, AFullTableDropsFramesReportsThemAndExitsOne) {
    TempDir dir;
    const std::string log = dir / "long.kss";
    // Three frames more than the default table of 1000 records.
    WriteFileBytes(log, StmLog(1003));
    const DecoderRun run = RunDecoder({"--kiss", log, "--csv", dir / "out.csv", "--hexdump", dir / "hex.txt"});
    EXPECT_EQ(run.exitCode, 1);
    // 3 = 1003 - 1000. The message names the file from which frames were dropped and the limit in
    // force.
    EXPECT_EQ(run.err, "zelvora-decode: table full (--max-records 1000) from " + log +
                           " on: 3 STM32 and 0 AVR frames dropped\n");
    // A header plus 1000 rows.
    EXPECT_EQ(CountLines(ReadFileBytes(dir / "out.csv")), 1 + 1000);
    // The hex log still holds all 1003 frames.
    EXPECT_EQ(CountLines(ReadFileBytes(dir / "hex.txt")), 1003); // dropped frames are still logged
}

// A command of many small logs tells of its full table once, at its end,
// with the totals of all its files and the first file that lost a frame;
// the next command starts with empty tables and its own report.
TEST(CliInputs, AFullTableIsReportedOncePerCommand) {
    TempDir dir;
    const struct {
        const char* name;
        int frames;
    } logs[] = {{"a.kss", 1}, {"b.kss", 3}, {"c.kss", 2}, {"d.kss", 5}, {"e.kss", 2}};
    for (const auto& log : logs) WriteFileBytes(dir / log.name, StmLog(log.frames));
    // The report names b.kss rather than d.kss, the file given first. With one record allowed, a
    // order of a, b, c, d fits: a keeps its one frame, then b drops 3, c 2 and d 5, 10 in all.
    const DecoderRun run = RunDecoder({"--max-records", "1", "--kiss", dir / "d.kss", dir / "a.kss", dir / "c.kss",
                                       dir / "b.kss", "--kiss", dir / "e.kss", "--csv", dir / "out.csv"});
    EXPECT_EQ(run.exitCode, 1);
    // The second --kiss command starts with empty tables: e.kss keeps one of its 2 frames and
    // drops 1.
    EXPECT_EQ(run.err, "zelvora-decode: table full (--max-records 1) from " + dir / "b.kss" +
                           " on: 10 STM32 and 0 AVR frames dropped\n"
                           "zelvora-decode: table full (--max-records 1) from " + dir / "e.kss" +
                           " on: 1 STM32 and 0 AVR frames dropped\n");
    // The CSV holds one data row after the header.
    EXPECT_EQ(CountLines(ReadFileBytes(dir / "out.csv")), 1 + 1);
}

TEST(CliInputs, ExactlyAFullTableIsNoError) {
    TempDir dir;
    const std::string log = dir / "full.kss";
    WriteFileBytes(log, StmLog(1000));
    // A --record value wider than 32 bits is accepted, and 1000 frames exactly fill the default
    // table without a drop message.
    const DecoderRun run = RunDecoder({"--kiss", log, "--record", "99999999999", "--csv", dir / "out.csv"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(CountLines(ReadFileBytes(dir / "out.csv")), 1 + 1000);
}

// --max-records at the edges: 0 takes every frame, a limit takes that many
// and reports the rest with the option's name.
TEST(CliInputs, MaxRecordsLimitsEachTable) {
    TempDir dir;
    const std::string log = dir / "long.kss";
    // 1005 frames, just over the default table of 1000.
    WriteFileBytes(log, StmLog(1005));
    const struct {
        const char* limit;
        std::size_t rows;
        const char* dropped; // empty: no message and exit 0
    } cases[] = {
        {"0", 1005, ""},
        {"1", 1, "1004 STM32 and 0 AVR"},
        {"1000", 1000, "5 STM32 and 0 AVR"},
        {"1001", 1001, "4 STM32 and 0 AVR"},
    };
    // The default run, with its table of 1000 records, written to standard output.
    const std::string defaultCsv = RunDecoder({"--kiss", log}).out;
    for (const auto& c : cases) {
        const std::string csv = dir / (std::string("out-") + c.limit + ".csv");
        const DecoderRun run = RunDecoder({"--max-records", c.limit, "--kiss", log, "--csv", csv});
        const std::string dropped = c.dropped;
        EXPECT_EQ(run.exitCode, dropped.empty() ? 0 : 1) << c.limit;
        const std::string message = std::string("zelvora-decode: table full (--max-records ") + c.limit + ") from " +
                                    log + " on: " + dropped + " frames dropped\n";
        EXPECT_EQ(run.err, dropped.empty() ? "" : message) << c.limit;
        const std::string written = ReadFileBytes(csv);
        EXPECT_EQ(CountLines(written), 1 + c.rows) << c.limit;
        // Every limit begins with the default run's lines.
        const std::size_t common = std::min(written.size(), defaultCsv.size());
        EXPECT_EQ(written.substr(0, common), defaultCsv.substr(0, common)) << c.limit;
    }
}

} // namespace
} // namespace zelvora::testing
