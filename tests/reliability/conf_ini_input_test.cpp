// Settings files as they come from outside: very long lines, NUL bytes, no
// final line end, CR-only line ends.
#include <gtest/gtest.h>

#include "ui/conf_ini.h"

namespace zelvora {
namespace {

// A comment line of 1 MiB is skipped, and a folder name just over 1 MiB is kept in full.
TEST(ConfIniInput, VeryLongLinesAreReadWhole) {
    const std::string folder = "/" + std::string(1 << 20, 'x') + "/";
    const ConfSettings s = ParseConfIni("# " + std::string(1 << 20, '#') + "\nIMAGE_PATH=" + folder + "\nSCREENSHOT=no");
    EXPECT_EQ(s.imageFolder, folder);
    EXPECT_EQ(s.screenshotVisible, false);
}

TEST(ConfIniInput, NulBytesStayPartOfTheirLine) {
    // The literal has 35 bytes. The length 34 keeps both NULs but drops the final LF, so the last
    // line ends with a lone CR.
    const ConfSettings s = ParseConfIni(std::string("IMAGE_PATH=/a\0b/\r\nSCREENSHOT=YES\0\r\n", 34));
    EXPECT_EQ(s.imageFolder, std::string("/a\0b/", 5));
    EXPECT_EQ(s.screenshotVisible, false) << "\"YES\" followed by a NUL is another value";
}

TEST(ConfIniInput, LineEndsOfEveryKindAndNoFinalOne) {
    // The four texts use CR, LF, CRLF and doubled CR as line ends. Three of them lack a line end
    // after the final line, or have only a CR there.
    for (const char* text : {"SCREENSHOT=no\rIMAGE_PATH=/Shots/", "SCREENSHOT=no\nIMAGE_PATH=/Shots/",
                             "SCREENSHOT=no\r\nIMAGE_PATH=/Shots/\r\n", "SCREENSHOT=no\r\rIMAGE_PATH=/Shots/\r"}) {
        const ConfSettings s = ParseConfIni(text);
        EXPECT_EQ(s.imageFolder, "/Shots/") << text;
        EXPECT_EQ(s.screenshotVisible, false) << text;
    }
}

} // namespace
} // namespace zelvora
