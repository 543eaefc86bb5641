// The conf.ini parser: line ends, comments, case, trimming, the last line
// winning, and files as they come from outside (very long lines, NUL bytes,
// no final line end, unreadable files).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "core/conf_ini.h"
#include "tests/support/temp_folder.h"

namespace zelvora {
namespace {

using namespace std::string_literals;

// One parse case: a conf.ini text and the two settings it should yield; std::nullopt means no line
// set that setting, so the parser must leave it unset rather than give a default.
struct ConfCase {
    const char* name;
    std::string text;
    std::optional<std::string> imageFolder;
    std::optional<bool> screenshotVisible;
};
// The label, not the bytes, names a case in test lists and failure messages.
void PrintTo(const ConfCase& c, std::ostream* os) { *os << c.name; }

// Parameterised on ConfCase, so each case in the list below runs GivesTheSettings as a test of its
// own, named by its label.
class ConfIniCases : public ::testing::TestWithParam<ConfCase> {};

TEST_P(ConfIniCases, GivesTheSettings) {
    const ConfCase& c = GetParam();
    // Both settings are compared as optionals, so a case also fails when the parser sets a value
    // the case expects to stay unset.
    const ConfSettings settings = ParseConfIni(c.text);
    EXPECT_EQ(settings.imageFolder, c.imageFolder);
    EXPECT_EQ(settings.screenshotVisible, c.screenshotVisible);
}

// Folder names far longer than an ordinary line: 100 000 x's here, and 1 << 20 = 1 048 576 x's
// between two slashes below, which the VeryLongLine and HugeCommentAndValue cases must get back
// whole, byte for byte.
const std::string kLongFolder(100000, 'x');
const std::string kHugeFolder = "/" + std::string(1 << 20, 'x') + "/";

// The lambda at the end turns each label into the test name, so labels must be unique and made of
// letters and digits only. For example, CrCrLfIsTwoEnds reads "IMAGE_PATH=/a/", then an empty
// line, then "SCREENSHOT=no", giving "/a/" and false. ScreenshotOtherHides shows that a value
// other than yes gives false rather than leaving the setting unset.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfIniCases,
    ::testing::Values(
        ConfCase{"Empty", "", std::nullopt, std::nullopt},
        ConfCase{"CrLf", "IMAGE_PATH=/a/\r\nSCREENSHOT=NO\r\n", "/a/", false},
        ConfCase{"LfOnly", "IMAGE_PATH=/a/\nSCREENSHOT=NO\n", "/a/", false},
        ConfCase{"LoneCr", "IMAGE_PATH=/a/\rSCREENSHOT=NO\r", "/a/", false},
        ConfCase{"NoFinalLineEnd", "SCREENSHOT=YES\r\nIMAGE_PATH=/last/", "/last/", true},
        ConfCase{"LfNoFinalEnd", "SCREENSHOT=no\nIMAGE_PATH=/Shots/", "/Shots/", false},
        ConfCase{"LoneCrNoFinalEnd", "SCREENSHOT=no\rIMAGE_PATH=/Shots/", "/Shots/", false},
        ConfCase{"CrCrLfIsTwoEnds", "IMAGE_PATH=/a/\r\r\nSCREENSHOT=no", "/a/", false},
        ConfCase{"CrCrIsAnEmptyLine", "SCREENSHOT=no\r\rIMAGE_PATH=/Shots/\r", "/Shots/", false},
        ConfCase{"KeyAnyCaseValueKeepsCase", " Image_Path =  /Data/Shots/ ", "/Data/Shots/", std::nullopt},
        ConfCase{"ScreenshotYesAnyCase", "screenshot=yEs", std::nullopt, true},
        ConfCase{"ScreenshotOtherHides", "SCREENSHOT=YES PLEASE", std::nullopt, false},
        ConfCase{"ScreenshotEmptyHides", "SCREENSHOT=", std::nullopt, false},
        ConfCase{"CommentFirstCharacterOnly", "#IMAGE_PATH=/no/\r\n #IMAGE_PATH=/no/", std::nullopt, std::nullopt},
        ConfCase{"ValueKeepsFurtherEquals", "IMAGE_PATH = a=b = c ", "a=b = c", std::nullopt},
        ConfCase{"EmptyValueTaken", "IMAGE_PATH=/a/\nIMAGE_PATH=", "", std::nullopt},
        ConfCase{"LastLineWins", "SCREENSHOT=NO\nIMAGE_PATH=/1/\nSCREENSHOT=YES\nIMAGE_PATH=/2/", "/2/", true},
        ConfCase{"NoEqualsSkipped", "IMAGE_PATH /a/\nSCREENSHOT", std::nullopt, std::nullopt},
        ConfCase{"UnknownKeySkipped", "COLOR=red\nIMAGE_PATH=/a/", "/a/", std::nullopt},
        ConfCase{"OnlyLineEnds", "\r\n\n\r\r", std::nullopt, std::nullopt},
        ConfCase{"NulInKeyMatchesNothing", "IMAGE\0_PATH=/a/\nSCREENSHOT=NO"s, std::nullopt, false},
        ConfCase{"NulInValueKept", "IMAGE_PATH=/a\0b/"s, "/a\0b/"s, std::nullopt},
        ConfCase{"NulAfterYesIsAnotherValue", "IMAGE_PATH=/a\0b/\r\nSCREENSHOT=YES\0\r\n"s, "/a\0b/"s, false},
        ConfCase{"TabsAreNotTrimmed", "IMAGE_PATH=\t/a/\t", "\t/a/\t", std::nullopt},
        ConfCase{"Latin1BytesKept", "IMAGE_PATH=/Bilder/\xC4rger/", "/Bilder/\xC4rger/", std::nullopt},
        ConfCase{"VeryLongLine", "IMAGE_PATH=" + kLongFolder + "\r\nSCREENSHOT=NO", kLongFolder, false},
        ConfCase{"HugeCommentAndValue",
                 "# " + std::string(1 << 20, '#') + "\nIMAGE_PATH=" + kHugeFolder + "\nSCREENSHOT=no", kHugeFolder,
                 false}),
    [](const ::testing::TestParamInfo<ConfCase>& info) { return std::string(info.param.name); });

// A file that cannot be read gives no settings, as no file does: the window
// starts with its defaults.
TEST(ReadConfIni, UnreadableFilesGiveNoSettings) {
    // "a file" is a regular file, so the path "a file/conf.ini" below has to pass through
    // something that is not a folder.
    testing::TempFolder folder;
    testing::WriteBytes(folder / "a file", "IMAGE_PATH=/a/");
    // Three ways to fail: a missing folder, a folder where the file should be, and a path through
    // a regular file. Each must leave both settings unset.
    for (const std::string& path : {std::string("/nonexistent-zelvora-folder/conf.ini"), folder.path(),
                                    folder / "a file/conf.ini"}) {
        const ConfSettings settings = ReadConfIni(path);
        EXPECT_FALSE(settings.imageFolder) << path;
        EXPECT_FALSE(settings.screenshotVisible) << path;
    }
}

TEST(ReadConfIni, ReadsTheFileBytes) {
    // Written into gtest's shared temporary folder. It is removed right after the read, before any
    // check, so a failed expectation leaves nothing behind.
    const std::string path = ::testing::TempDir() + "zelvora-conf-ini-test.ini";
    {
        // Binary mode keeps the \r\n pairs exactly as written; text mode could translate line ends
        // on some platforms.
        std::ofstream out(path, std::ios::binary);
        // A comment line, spaces around "=", a mixed-case key and no final line end. The parse
        // should give "/srv/Shots/" trimmed, and "no" turns into false.
        out << "# shots\r\nIMAGE_PATH = /srv/Shots/\r\nScreenshot = no";
    }
    const ConfSettings settings = ReadConfIni(path);
    std::remove(path.c_str());
    EXPECT_EQ(settings.imageFolder, "/srv/Shots/");
    EXPECT_EQ(settings.screenshotVisible, false);
}

} // namespace
} // namespace zelvora

namespace zelvora {
namespace {

// MAX_RECORDS: digits only; an unreadable value leaves the limit before it in force.
TEST(ConfIniMaxRecords, ReadsTheLimit) {
    // std::nullopt in limit means no line gave a readable MAX_RECORDS.
    const struct {
        const char* name;
        std::string text;
        std::optional<int> limit;
    } cases[] = {
        {"absent", "IMAGE_PATH=/a/", std::nullopt},
        {"zero is no limit", "MAX_RECORDS=0", 0},
        {"any case, trimmed", " max_records =  250 \r\n", 250},
        {"negative ignored", "MAX_RECORDS=-1", std::nullopt},
        {"text ignored", "MAX_RECORDS=all", std::nullopt},
        {"empty ignored", "MAX_RECORDS=", std::nullopt},
        {"unreadable line keeps the one before", "MAX_RECORDS=5000\nMAX_RECORDS=lots", 5000},
        {"last readable line wins", "MAX_RECORDS=5000\nMAX_RECORDS=1", 1},
        {"beyond int saturates", "MAX_RECORDS=123456789012", 2147483647},
        {"comment", "#MAX_RECORDS=7", std::nullopt},
    };
    // Traces: "5000" then "lots" keeps 5000, because the unreadable line changes nothing;
    // 123456789012 is above 2147483647 (INT_MAX), so it is capped there rather than wrapping or
    // being dropped.
    for (const auto& c : cases) EXPECT_EQ(ParseConfIni(c.text).maxRecords, c.limit) << c.name;
}

// LIMITS_FILE: the path as written; "Clear Limits" writes it empty, which
// forgets a file named on an earlier line.
TEST(ConfIniLimitsFile, ReadsThePath) {
    // path is std::nullopt when no file is in force, including after an empty value.
    const struct {
        const char* name;
        std::string text;
        std::optional<std::string> path;
    } cases[] = {
        {"absent", "MAX_RECORDS=5", std::nullopt},
        {"case of the path kept", "limits_file = /Home/Ops/Limits.toml \r\n", "/Home/Ops/Limits.toml"},
        {"cleared", "LIMITS_FILE=", std::nullopt},
        {"cleared after a path", "LIMITS_FILE=/a.toml\r\nLIMITS_FILE=\r\n", std::nullopt},
        {"last path wins", "LIMITS_FILE=/a.toml\nLIMITS_FILE=/b.toml", "/b.toml"},
        {"comment", "#LIMITS_FILE=/a.toml", std::nullopt},
    };
    // An empty LIMITS_FILE resets the path to unset, unlike IMAGE_PATH, whose empty value is kept
    // as "" (see EmptyValueTaken).
    for (const auto& c : cases) EXPECT_EQ(ParseConfIni(c.text).limitsFile, c.path) << c.name;
}

// One rewriter serves every key the window writes back: only the key's lines change.
TEST(ConfTextWithSetting, ReplacesOnlyTheKeysLines) {
    // Lines end in \r\n, \n and \r. There are two live MAX_RECORDS lines in different case, and
    // one commented out.
    const std::string before = "IMAGE_PATH=/a/\r\nmax_records = 10\nLAST_FOLDER=/x\r#MAX_RECORDS=3\r\nMAX_RECORDS=20\r\n";
    // The first live match, "max_records = 10", is rewritten in place and keeps its \n. The later
    // "MAX_RECORDS=20\r\n" is dropped, and the commented line stays as it was.
    EXPECT_EQ(ConfTextWithSetting(before, "MAX_RECORDS", "0"),
              "IMAGE_PATH=/a/\r\nMAX_RECORDS=0\nLAST_FOLDER=/x\r#MAX_RECORDS=3\r\n");
    // When the key is absent, the last line gets a \r\n it lacked, and the new line is appended
    // ending in \r\n.
    EXPECT_EQ(ConfTextWithSetting("LAST_FOLDER=/x", "MAX_RECORDS", "1001"), "LAST_FOLDER=/x\r\nMAX_RECORDS=1001\r\n");
    // Round trip: the rewritten text parses to the new limit, and the other keys come back
    // unchanged.
    const ConfSettings after = ParseConfIni(ConfTextWithSetting(before, "MAX_RECORDS", "0"));
    EXPECT_EQ(after.maxRecords, 0);
    EXPECT_EQ(after.lastFolder, "/x");
    EXPECT_EQ(after.imageFolder, "/a/");
}

} // namespace
} // namespace zelvora

namespace zelvora {
namespace {

TEST(ConfIniTimeAxis, YesInAnyCaseTurnsItOn) {
    EXPECT_EQ(ParseConfIni("").timeAxis, std::nullopt);
    EXPECT_EQ(ParseConfIni("time_axis = yes").timeAxis, true);
    // The last line wins here too: NO after YES gives false, not unset.
    EXPECT_EQ(ParseConfIni("TIME_AXIS=YES\nTIME_AXIS=NO").timeAxis, false);
    // Only yes, in any case, turns the axis on; "1" gives false rather than unset.
    EXPECT_EQ(ParseConfIni("TIME_AXIS=1").timeAxis, false);
}

} // namespace
} // namespace zelvora

namespace zelvora {
namespace {

// Host and port are expected separately: a bad port leaves the port unset without touching the
// host.
struct KissTcpCase {
    const char* name;
    const char* text;
    std::optional<std::string> host;
    std::optional<int> port;
};

class ConfIniKissTcp : public ::testing::TestWithParam<KissTcpCase> {};

// Both fields are checked on every case; LastLineWins, for instance, expects no host and port 1.
TEST_P(ConfIniKissTcp, GivesTheLastServer) {
    const ConfSettings settings = ParseConfIni(GetParam().text);
    EXPECT_EQ(settings.kissTcpHost, GetParam().host);
    EXPECT_EQ(settings.kissTcpPort, GetParam().port);
}

// Ports 0, 65536 and -1 all leave the port unset, while 65535 is kept as the highest. An empty
// host is ignored, unlike an empty IMAGE_PATH.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfIniKissTcp,
    ::testing::Values(
        KissTcpCase{"Absent", "MAX_RECORDS=5\r\n", std::nullopt, std::nullopt},
        KissTcpCase{"HostKeepsCaseKeyAnyCase", "kiss_tcp_host = Decoder.Local \r\nKISS_TCP_PORT=8001\r\n",
                    "Decoder.Local", 8001},
        KissTcpCase{"LastLineWins", "KISS_TCP_PORT=8100\nKISS_TCP_PORT=1\n", std::nullopt, 1},
        // A port the dialog refuses is not offered again: the default stays.
        KissTcpCase{"PortZero", "KISS_TCP_PORT=0", std::nullopt, std::nullopt},
        KissTcpCase{"PortBeyondRange", "KISS_TCP_PORT=65536", std::nullopt, std::nullopt},
        KissTcpCase{"PortNotDigits", "KISS_TCP_PORT=-1", std::nullopt, std::nullopt},
        KissTcpCase{"PortHighest", "KISS_TCP_PORT=65535", std::nullopt, 65535},
        KissTcpCase{"EmptyHostIgnored", "KISS_TCP_HOST=\r\n", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<KissTcpCase>& info) { return std::string(info.param.name); });

TEST(ConfIniNoradId, GivesTheSatelliteLastFetched) {
    // id is std::nullopt when no line gave a positive number.
    struct NoradCase {
        const char* text;
        std::optional<int> id;
    };
    // As with the port, 0, a negative value and an empty value leave the id unset, and the later
    // of two lines (6 after 5) wins.
    for (const NoradCase& c : {NoradCase{"NORAD_ID=43880\r\n", 43880}, NoradCase{"norad_id = 7\n", 7},
                               NoradCase{"NORAD_ID=5\nNORAD_ID=6\n", 6}, NoradCase{"NORAD_ID=0", std::nullopt},
                               NoradCase{"NORAD_ID=-4", std::nullopt}, NoradCase{"NORAD_ID=", std::nullopt},
                               NoradCase{"MAX_RECORDS=5", std::nullopt}})
        EXPECT_EQ(ParseConfIni(c.text).noradId, c.id) << c.text;
}

} // namespace
} // namespace zelvora
