// Whole outputs of zelvora-decode compared byte for byte with checked-in
// golden files. The inputs are the bundled samples, the hand-built fixtures
// (see fixtures/make_fixtures.py for the value each frame must give) and a
// log written by other ground-station software.
//
// ZELVORA_UPDATE_GOLDEN=1 writes the golden files instead of comparing; check
// every changed file by hand before committing it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

enum class Input { Fixture, Sample, PeerLog };

struct InputFile {
    Input where;
    std::string name;
    fs::path Path() const {
        switch (where) {
        case Input::Fixture: return FixturePath(name);
        case Input::Sample: return SamplePath(name);
        case Input::PeerLog: return PeerLogPath(name);
        }
        return {};
    }
};

// One argument: an option, or an input file.
struct Arg {
    std::string text;
    std::optional<InputFile> file;
    Arg(const char* option) : text(option) {}
    Arg(InputFile input) : file(std::move(input)) {}
};

struct GoldenCase {
    std::string name;
    std::vector<Arg> args;                 // inputs and --record; outputs are added
    std::vector<std::string> outputs;      // of "csv", "avr-csv", "tlm", "hexdump", "summary", "limits-report", "extract"
    std::string locale = "C";
    int exitCode = 0;                      // 3: a field went red
};
// The label, not the bytes, names a case in test lists and failure messages.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

InputFile Fixture(const char* name) { return {Input::Fixture, name}; }
InputFile Sample(const char* name) { return {Input::Sample, name}; }
InputFile Peer(const char* name) { return {Input::PeerLog, name}; }

const char* const kAll[] = {"csv", "tlm", "hexdump", "summary"};

std::vector<GoldenCase> Cases() {
    const std::vector<std::string> all(std::begin(kAll), std::end(kAll));
    return {
        // The samples as ./scripts/run decodes them: the SatNOGS command
        // resets the STM32 table and appends its AVR records after the KISS ones.
        {"samples", {"--kiss", Sample("pass-2020-07-21.kss"), "--satnogs", Sample("satnogs-2020-07-21.csv")}, all},
        {"samples-kiss-record-5", {"--kiss", Sample("pass-2020-07-21.kss"), "--record", "5"}, {"csv", "tlm"}},
        // Framing, escapes, time stamps, both signatures, lengths, extremes.
        {"edge-kiss-record-3", {"--kiss", Fixture("edge-cases.kss"), "--record", "3"}, all},
        {"edge-kiss-record-3-comma", {"--kiss", Fixture("edge-cases.kss"), "--record", "3"}, {"csv", "tlm"},
         "de_DE.UTF-8"},
        // One AVR record from KISS, then a SatNOGS command: its AVR records
        // follow as records 2.., and --record beyond stmCount shows the last one.
        {"append-satnogs", {"--kiss", Fixture("B-second.kss"), "--satnogs", Fixture("edge-cases.csv"), "--record", "9"},
         all},
        // Two files of one command, given in the wrong order and letter case:
        // a-first.kss is read first; B-second.kss starts again at time 0.
        {"two-files", {"--kiss", Fixture("B-second.kss"), Fixture("a-first.kss")}, {"csv", "hexdump"}},
        // Two open commands, the first with more AVR records than the second:
        // the second command's lines read as they do after it alone, with
        // no AVR values of the first file (a-first.kss holds no AVR frame).
        {"two-commands", {"--kiss", Fixture("edge-cases.kss"), "--kiss", Fixture("a-first.kss")}, {"csv", "tlm"}},
        {"peer-gr-satellites", {"--kiss", Peer("gr-satellites-kiss-file-sink.kss")}, {"csv", "tlm", "hexdump"}},
        // The last command leaves the STM32 table empty (an AVR-only export
        // after a KISS load): the CSV is its header alone and every value of
        // the report is empty, not the KISS record shown before; the beacon
        // line keeps what the window showed. The AVR CSV still holds every
        // AVR record, the KISS ones and the appended ones, each with its time.
        {"avr-only-after-kiss", {"--kiss", Fixture("edge-cases.kss"), "--satnogs", Fixture("avr-only.csv")},
         {"csv", "avr-csv", "tlm", "summary"}},
        // More AVR records than STM32 records, numbers with a decimal comma.
        {"append-satnogs-comma", {"--kiss", Fixture("B-second.kss"), "--satnogs", Fixture("edge-cases.csv")},
         {"avr-csv"}, "de_DE.UTF-8"},
        // State changes of both tables (STM32 first), an extreme, a NaN with
        // its unreadable time text, a run shorter than its persistence; a
        // field went red, so the run exits 3.
        {"limits-edge", {"--kiss", Fixture("edge-cases.kss"), "--limits", Fixture("limits.toml")},
         {"limits-report"}, "C", 3},
        {"limits-edge-comma", {"--kiss", Fixture("edge-cases.kss"), "--limits", Fixture("limits.toml")},
         {"limits-report"}, "de_DE.UTF-8", 3},
        // Chosen fields of both frame kinds in the order given, one line per
        // record in time order; the range takes a part of the pass, its end
        // excluded (a record at 09:43:05.988 lies after the end).
        {"extract-samples-range",
         {"--kiss", Sample("pass-2020-07-21.kss"), "--fields", "runtime,battery_voltage_tx,stm32_temp,rssi_analog",
          "--from", "2020-07-21T09:42:00", "--to", "2020-07-21T09:43:05"},
         {"extract"}},
        // Times out of order across two files, equal times (STM32 first), an
        // unreadable time (first, and outside any range with a start, so
        // this one has none), a decimal comma; one AVR field only.
        {"extract-edge-comma",
         {"--kiss", Fixture("edge-cases.kss"), Fixture("a-first.kss"), "--fields", "battery_voltage_tx,runtime,tx_gain"},
         {"extract"}, "de_DE.UTF-8"},
        {"extract-edge-avr-from", {"--kiss", Fixture("edge-cases.kss"), "--fields", "runtime", "--from", "1970-01-02"},
         {"extract"}},
        // The samples with their example limits, as ./scripts/run shows them.
        {"limits-samples",
         {"--kiss", Sample("pass-2020-07-21.kss"), "--satnogs", Sample("satnogs-2020-07-21.csv"), "--limits",
          Sample("limits.toml")},
         {"limits-report"}, "C", 3},
    };
}

std::string OutputName(const std::string& output) {
    if (output == "csv") return "csv";
    if (output == "tlm") return "tlm";
    if (output == "avr-csv") return "avr.csv";
    if (output == "extract") return "extract.csv";
    return output + ".txt";
}

bool LocaleAvailable(const std::string& locale) {
    return std::setlocale(LC_ALL, locale.c_str()) != nullptr && std::setlocale(LC_ALL, "C") != nullptr;
}

class GoldenOutputs : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutputs, MatchByteForByte) {
    const GoldenCase& c = GetParam();
    if (!LocaleAvailable(c.locale)) GTEST_SKIP() << "locale " << c.locale << " is not installed";

    std::vector<std::string> args;
    for (const Arg& arg : c.args) {
        if (!arg.file) {
            args.push_back(arg.text);
            continue;
        }
        const fs::path path = arg.file->Path();
        args.push_back(path.string());
    }
    TempDir out;
    for (const std::string& output : c.outputs) {
        args.push_back("--" + output);
        args.push_back(out / output);
    }

    const DecoderRun run = RunDecoder(args, c.locale);
    ASSERT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    const bool update = std::getenv("ZELVORA_UPDATE_GOLDEN") != nullptr;
    for (const std::string& output : c.outputs) {
        const std::string produced = ReadFileBytes(out / output);
        const fs::path golden = GoldenPath(c.name + "." + OutputName(output));
        if (update) {
            WriteFileBytes(golden, produced);
            continue;
        }
        ASSERT_TRUE(fs::exists(golden)) << golden;
        EXPECT_EQ(produced, ReadFileBytes(golden)) << "output " << output << " differs from " << golden;
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, GoldenOutputs, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             std::string name;
                             for (char ch : info.param.name) name += (ch == '-') ? '_' : ch;
                             return name;
                         });

} // namespace
} // namespace zelvora::testing
