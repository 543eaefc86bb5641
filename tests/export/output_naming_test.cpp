/*
 * Checks how export and screenshot paths are derived from an input path. ExportPathFor keeps the
 * folder, cuts the file name at its first dot after any leading dots, and appends the given
 * extension. When an isInput predicate reports that the result is a file that was read as input,
 * it inserts "-decoded" before the extension, again and again until the name is free.
 * ScreenshotPathFor joins the image folder with the name cut at its last dot and adds ".bmp". An
 * empty input gives an empty path from both.
 */
#include "export/output_naming.h"

#include <gtest/gtest.h>

#include <set>

#include "intake/open_command.h"
#include "tests/support/recording_events.h"
#include "tests/support/temp_folder.h"

namespace zelvora {
namespace {

// The cases in inputs are the paths the predicate reports as read. An empty set means no name can
// clash, so the plain derived name is expected.
struct NamingCase {
    const char* name;
    std::string input;
    std::string extension;
    std::set<std::string> inputs; // paths read as input
    std::string expected;
};
// Test names, not bytes, in failure messages.
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class ExportNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(ExportNaming, NamesTheExportBesideTheInput) {
    const NamingCase& c = GetParam();
    // This predicate matches exact strings only, so two spellings of the same file do not match
    // here. The session test further down checks real file identity instead.
    const auto isInput = [&c](const std::string& path) { return c.inputs.count(path) != 0; };
    EXPECT_EQ(ExportPathFor(c.input, c.extension, isInput), c.expected);
}

// Some traced cases: "/data/orbit.12.kss" with ".csv" gives "/data/orbit.csv". "/x/..odd.kss"
// keeps its leading dots as "/x/..odd.csv". With both obs.csv and obs-decoded.csv read, the result
// is obs-decoded-decoded.csv. A suffix such as "-avr.csv" is handled as one extension, so
// obs-avr.csv clashing gives obs-decoded-avr.csv.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNaming,
    ::testing::Values(
        NamingCase{"Plain", "/data/passes/orbit12.kss", ".csv", {}, "/data/passes/orbit12.csv"},
        NamingCase{"Report", "/data/passes/orbit12.kss", ".tlm", {}, "/data/passes/orbit12.tlm"},
        NamingCase{"DotInFolderName", "/data/sat.v2/orbit12.kss", ".csv", {}, "/data/sat.v2/orbit12.csv"},
        NamingCase{"FirstDotOfTheName", "/data/orbit.12.kss", ".csv", {}, "/data/orbit.csv"},
        NamingCase{"NoDot", "/data/orbit12", ".csv", {}, "/data/orbit12.csv"},
        NamingCase{"NoDotDotInFolder", "/data/sat.v2/orbit12", ".tlm", {}, "/data/sat.v2/orbit12.tlm"},
        NamingCase{"HiddenName", "/x/.hidden", ".csv", {}, "/x/.hidden.csv"},
        NamingCase{"HiddenNameWithExtension", "/x/.hidden.kss", ".csv", {}, "/x/.hidden.csv"},
        NamingCase{"DoubleLeadingDot", "/x/..odd.kss", ".csv", {}, "/x/..odd.csv"},
        NamingCase{"RelativeName", "orbit12.kss", ".csv", {}, "orbit12.csv"},
        NamingCase{"RelativeWithFolder", "./passes/orbit12.kss", ".tlm", {}, "./passes/orbit12.tlm"},
        NamingCase{"EmptyInput", "", ".csv", {}, ""},
        NamingCase{"ShellCharacters", "/my data/'a' \"b\" $(x);`y`.kss", ".csv", {}, "/my data/'a' \"b\" $(x);`y`.csv"},
        NamingCase{"NonAscii", "/daten/\xDC" "berflug \xC3\xA9t\xC3\xA9.kss", ".csv", {},
                   "/daten/\xDC" "berflug \xC3\xA9t\xC3\xA9.csv"},
        NamingCase{"SatnogsInputNotReplaced", "/data/obs.csv", ".csv", {"/data/obs.csv"}, "/data/obs-decoded.csv"},
        NamingCase{"SatnogsInputReportName", "/data/obs.csv", ".tlm", {"/data/obs.csv"}, "/data/obs.tlm"},
        NamingCase{"DecodedNameIsAnInputToo", "/data/obs.csv", ".csv", {"/data/obs.csv", "/data/obs-decoded.csv"},
                   "/data/obs-decoded-decoded.csv"},
        NamingCase{"AvrSuffix", "/data/orbit.12.kss", "-avr.csv", {}, "/data/orbit-avr.csv"},
        NamingCase{"AvrSuffixNeverReplacesAnInput", "/data/obs.csv", "-avr.csv", {"/data/obs.csv", "/data/obs-avr.csv"},
                   "/data/obs-decoded-avr.csv"},
        NamingCase{"OtherInputNameIrrelevant", "/data/obs.csv", ".csv", {"/data/other.csv"}, "/data/obs.csv"},
        NamingCase{"InputWithSeveralDots", "/data/obs.2024.csv", ".csv", {"/data/obs.csv"}, "/data/obs-decoded.csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no predicate, nothing counts as an input, so the export may carry the input's own name.
TEST(ExportNaming, WithoutInputCheckTheNameIsPlain) {
    EXPECT_EQ(ExportPathFor("/data/obs.csv", ".csv"), "/data/obs.csv");
}

// Against the files a load really read: identity by device and inode, so a
// name spelled differently (here through a link) is recognised as well.
TEST(ExportNaming, SatnogsInputReadInThisRunIsNeverTheExport) {
    testing::TempFolder folder;
    const std::string input = folder / "obs.csv";
    testing::WriteBytes(input, "2024-05-28 16:19:37|00");
    // The link's target is relative, so it resolves inside the same folder and obs.kss names the
    // very file obs.csv.
    ASSERT_EQ(::symlink("obs.csv", (folder / "obs.kss").c_str()), 0);

    LoadSession session;
    session.SetFileList({input}, OpenKind::Satnogs);
    TelemetryState state;
    testing::RecordingEvents events;
    // IsInputFile answers from what the session recorded while loading, so LoadList must run
    // before the predicate is used.
    session.LoadList(state, events);
    const auto isInput = [&session](const std::string& path) { return session.IsInputFile(path); };

    EXPECT_EQ(ExportPathFor(input, ".csv", isInput), folder / "obs-decoded.csv");
    // The name derived through the link is obs.csv, which is the same file that was read, so
    // "-decoded" is added just as for the direct path.
    EXPECT_EQ(ExportPathFor(folder / "obs.kss", ".csv", isInput), folder / "obs-decoded.csv");
    // The report name obs.tlm is not an input, so it stays plain.
    EXPECT_EQ(ExportPathFor(input, ".tlm", isInput), folder / "obs.tlm");
}

struct ScreenshotCase {
    const char* name;
    std::string folder;
    std::string input;
    std::string expected;
};
// Test names, not bytes, in failure messages.
void PrintTo(const ScreenshotCase& c, std::ostream* os) { *os << c.name; }

class ScreenshotNaming : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(ScreenshotNaming, NamesTheBitmapInTheImageFolder) {
    EXPECT_EQ(ScreenshotPathFor(GetParam().folder, GetParam().input), GetParam().expected);
}

// The folder is joined by plain concatenation, so "/shots" gives "/shotsorbit12.bmp". The name is
// cut at its last dot, unlike the export naming, so "orbit.12.kss" gives "orbit.12.bmp". A
// trailing dot leaves "orbit12.bmp".
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotNaming,
    ::testing::Values(
        ScreenshotCase{"Plain", "/shots/", "/data/passes/orbit12.kss", "/shots/orbit12.bmp"},
        ScreenshotCase{"Satnogs", "/shots/", "/data/passes/obs.csv", "/shots/obs.bmp"},
        ScreenshotCase{"LastDotOnly", "/shots/", "/data/orbit.12.kss", "/shots/orbit.12.bmp"},
        ScreenshotCase{"DotInFolderOnly", "/shots/", "/data/sat.v2/orbit12", "/shots/orbit12.bmp"},
        ScreenshotCase{"HiddenName", "/shots/", "/data/.hidden", "/shots/.hidden.bmp"},
        ScreenshotCase{"FolderWithoutSlash", "/shots", "/data/orbit12.kss", "/shotsorbit12.bmp"},
        ScreenshotCase{"TrailingDot", "/shots/", "/data/orbit12.", "/shots/orbit12.bmp"},
        ScreenshotCase{"EmptyInput", "/shots/", "", ""},
        ScreenshotCase{"ShellCharacters", "/my shots/", "/d/a 'b' $(c);\xC3\xBC.kss", "/my shots/a 'b' $(c);\xC3\xBC.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zelvora
