// Broken and hostile inputs given to zelvora-decode: each must give its
// documented result, a clear message where the user needs one, and lose
// nothing that was readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "frame_bytes.h"
#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

// Counts LF bytes only. A CRLF line counts once, and a last line without a line end is not
// counted, so an output of only a header with CRLF gives 1.
std::size_t CountLines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// One row drives one decoder run. makeInput prepares its input inside the test's own TempDir and
// returns the path to decode.
struct BadInputCase {
    const char* name;
    const char* option;                                  // --kiss or --satnogs
    std::function<std::string(const TempDir&)> makeInput; // returns the input path
    int exitCode;
    const char* messagePart;  // expected in standard error ("" for none)
    std::size_t csvLines;     // header + records
};
// The label, not the bytes, names a case in test lists and failure messages.
void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

// Returns the path it wrote, so a case's lambda can hand it straight back as its input.
std::string WriteInput(const TempDir& dir, const std::string& name, const std::string& bytes) {
    WriteFileBytes(dir / name, bytes);
    return dir / name;
}

// A fixed seed gives the same bytes on every run, so a failing case reproduces. Each 32-bit draw
// is masked to its low 8 bits.
std::string Garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Empty files end with status 0 and a CSV of only the header. Directories and missing files end
// with 1 and a "cannot read" message. Pure garbage ends with 0 and no records.
const BadInputCase kBadInputs[] = {
    {"EmptyKissFile", "--kiss", [](const TempDir& d) { return WriteInput(d, "empty.kss", ""); }, 0, "", 1},
    {"EmptySatnogsFile", "--satnogs", [](const TempDir& d) { return WriteInput(d, "empty.csv", ""); }, 0, "", 1},
    {"DirectoryAsKiss", "--kiss", [](const TempDir& d) { return d.path().string(); }, 1, "cannot read", 1},
    {"DirectoryAsSatnogs", "--satnogs", [](const TempDir& d) { return d.path().string(); }, 1, "cannot read", 1},
    {"MissingKiss", "--kiss", [](const TempDir& d) { return d / "missing.kss"; }, 1, "cannot read", 1},
    {"MissingSatnogs", "--satnogs", [](const TempDir& d) { return d / "missing.csv"; }, 1, "cannot read", 1},
    {"KissWithoutAnyFend", "--kiss",
     [](const TempDir& d) {
         std::string bytes = Garbage(1 << 16, 7);
         // Every 0xC0 byte, the KISS frame delimiter, is replaced by 0, so no frame can begin
         // anywhere in the 64 KiB.
         std::replace(bytes.begin(), bytes.end(), '\xC0', '\x00');
         return WriteInput(d, "nofend.kss", bytes);
     },
     0, "", 1},
    {"BinaryGarbageAsSatnogs", "--satnogs", [](const TempDir& d) { return WriteInput(d, "garbage.csv", Garbage(1 << 16, 11)); },
     0, "", 1},
    {"KissFramesAfterGarbage", "--kiss",
     [](const TempDir& d) {
         // The 0xC0 after the garbage closes that run, so the time stamp and the STM frame that
         // follow decode. That gives a header plus one record, 2 lines.
         std::string bytes = Garbage(4096, 3) + "\xC0" + KissTimeStamp(1595340239250) + KissFrame(0, StmBody());
         return WriteInput(d, "mixed.kss", bytes);
     },
     0, "", 2},
};

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, GivesItsDocumentedResult) {
    const BadInputCase& c = GetParam();
    TempDir dir;
    const std::string input = c.makeInput(dir);
    // The CSV goes to standard output ("-"), and the report goes into the test's folder, which
    // lets both be checked for every row.
    const DecoderRun run = RunDecoder({c.option, input, "--csv", "-", "--tlm", dir / "report.tlm"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Rows whose messagePart is empty skip the message checks entirely.
    if (*c.messagePart != '\0') {
        EXPECT_NE(run.err.find(c.messagePart), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(input), std::string::npos) << "the message names the input: " << run.err;
    }
    EXPECT_EQ(CountLines(run.out), c.csvLines);
    // Every row expects a 50-line report, even when the input could not be read or held nothing.
    EXPECT_EQ(CountLines(ReadFileBytes(dir / "report.tlm")), 50u) << "the report is still written";
}

// The row's name becomes the test name, so each name must be a valid gtest identifier and unique
// within the table.
INSTANTIATE_TEST_SUITE_P(Inputs, BadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadInput, UnreadableInputDoesNotLoseTheOthers) {
    TempDir dir;
    WriteFileBytes(dir / "good.kss", KissTimeStamp(1595340239250) + KissFrame(0, StmBody()));
    // The good input comes before the missing one. The run still fails with status 1, but the good
    // file's record is exported.
    const DecoderRun run = RunDecoder({"--kiss", dir / "good.kss", dir / "missing.kss", "--csv", "-"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(CountLines(run.out), 2u);
    // 1595340239250 ms is 2020-07-21 14:03:59.250 UTC, which the CSV shows as day.month.year with
    // milliseconds.
    EXPECT_NE(run.out.find("21.07.2020 14:03:59.250;"), std::string::npos);
}

TEST(BadInput, EmptySatnogsFileReportsMinusOneTwice) {
    TempDir dir;
    WriteFileBytes(dir / "empty.csv", "");
    const DecoderRun run = RunDecoder({"--satnogs", dir / "empty.csv", "--summary", "-"});
    EXPECT_EQ(run.exitCode, 0);
    // An empty SatNOGS file reports -1 for both counts, each line ending in CRLF, and the run
    // still ends with status 0.
    EXPECT_EQ(run.out, "records from SatNOGS: -1\r\nafter removing duplicates: -1\r\n");
}

// Bytes 128..255 in time and beacon texts pass through to the CSV and the
// report unchanged (one byte per character, no conversion).
TEST(BadInput, HighBytesInTimeAndBeaconTextsAreCarriedThrough) {
    TempDir dir;
    const std::string time = "20\xB0\xFF-07-21 \xE4\xE5:\xC0\xC1:\xFE\xA0";
    std::string avr = AvrBody();
    const std::string beacon = "\xE4\xF6\xFC\xB5\xFF\x80";
    std::copy(beacon.begin(), beacon.end(), avr.begin() + 29); // slots 30..35
    // An STM line and an AVR line share the same time text, and each ends with a bare LF.
    const std::string csv = SatnogsLine(time, StmBody()) + "\n" + SatnogsLine(time, avr) + "\n";
    WriteFileBytes(dir / "high.csv", csv);
    const DecoderRun run = RunDecoder({"--satnogs", dir / "high.csv", "--csv", dir / "out.csv", "--tlm", dir / "out.tlm"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string exported = ReadFileBytes(dir / "out.csv");
    // The time text must start a record, right after a CRLF and just before the first separator,
    // byte for byte.
    EXPECT_NE(exported.find("\r\n" + time + ";"), std::string::npos);
    const std::string report = ReadFileBytes(dir / "out.tlm");
    // The beacon text must stand alone in the report, enclosed by blank CRLF lines.
    EXPECT_NE(report.find("\r\n\r\n" + beacon + "\r\n\r\n"), std::string::npos);
}

// Field 34 is a raw single-precision float: NaN and infinities are shown
// as words, never as garbage or a crash.
TEST(BadInput, NanAndInfinitiesInField34) {
    struct Case { const char* bits; const char* text; };
    const Case cases[] = {{"\x7F\xC0\x00\x00", "NaN"}, {"\xFF\xC0\x00\x01", "NaN"},
                          {"\x7F\x80\x00\x00", "Infinity"}, {"\xFF\x80\x00\x00", "-Infinity"}};
    for (const Case& c : cases) {
        TempDir dir;
        // Zero fill in both bodies means only the four float bytes differ between cases.
        std::string avr = AvrBody(0);
        std::copy(c.bits, c.bits + 4, avr.begin() + 23); // slots 24..27
        // No time-stamp frame is given, and the STM frame precedes the AVR frame carrying the
        // float.
        WriteFileBytes(dir / "nan.kss", KissFrame(0, StmBody(0)) + KissFrame(0, avr));
        const DecoderRun run = RunDecoder({"--kiss", dir / "nan.kss", "--csv", "-", "--tlm", dir / "r.tlm"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The value must sit as a whole CSV field, enclosed by semicolons.
        EXPECT_NE(run.out.find(std::string(";") + c.text + ";"), std::string::npos) << c.text << "\n" << run.out;
        EXPECT_NE(ReadFileBytes(dir / "r.tlm").find(std::string("CTCSS Detection     : ") + c.text + " \xB5T\r\n"),
                  std::string::npos)
            << c.text;
    }
}

// Time-stamp frames of 0 to 81 data bytes: every length gives a 23-character
// time text, a date where one can be formed and the no-date text otherwise.
TEST(BadInput, TimeStampsOfAnyLength) {
    for (int bytes = 0; bytes <= 81; ++bytes) {
        TempDir dir;
        std::string data(static_cast<std::size_t>(bytes), '\0');
        // The last data byte is the lowest byte of the big-endian count, so 5 gives 5 ms for every
        // length from 1 to 8.
        if (bytes > 0) data.back() = '\x05';         // 5 ms
        // Setting the ninth byte from the end makes the value 1 shifted left by 64, which is
        // beyond any 64-bit millisecond count, so no date can be formed.
        if (bytes > 8) data[data.size() - 9] = '\x01'; // beyond any date
        WriteFileBytes(dir / "t.kss", KissFrame(9, data) + KissFrame(0, StmBody()));
        const DecoderRun run = RunDecoder({"--kiss", dir / "t.kss", "--csv", "-"});
        ASSERT_EQ(run.exitCode, 0) << bytes;
        // Skips the header line by its CRLF. The time is the first field of the first record.
        const std::string line = run.out.substr(run.out.find("\r\n") + 2);
        const std::string time = line.substr(0, line.find(';'));
        if (bytes == 0) EXPECT_EQ(time, "01.01.1970 00:00:00.000");
        else if (bytes <= 8) EXPECT_EQ(time, "01.01.1970 00:00:00.005") << bytes;
        else EXPECT_EQ(time, "--.--.---- --:--:--.---") << bytes;
    }
}

} // namespace
} // namespace zelvora::testing
