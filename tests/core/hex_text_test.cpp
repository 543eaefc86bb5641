#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/hex_text.h"

namespace zelvora {
namespace {

TEST(HexText, EveryByteValue) {
    std::vector<std::uint8_t> all(256);
    std::string expected;
    for (int v = 0; v < 256; ++v) {
        all[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
        char two[3];
        std::snprintf(two, sizeof two, "%02X", v);
        EXPECT_EQ(HexByte(static_cast<std::uint8_t>(v)), two);
        expected += two;
        expected += ' ';
    }
    std::string dump = "x";
    AppendHexDump(dump, all.data(), all.size());
    EXPECT_EQ(dump, "x" + expected);
}

TEST(HexText, DumpsOfEveryShortLengthEndWithOneSpace) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x55, 0xAB, 0xC0, 0xDB};
    const char* expected[] = {"", "00 ", "00 55 ", "00 55 AB ", "00 55 AB C0 ", "00 55 AB C0 DB "};
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        std::string dump;
        AppendHexDump(dump, bytes.data(), n);
        EXPECT_EQ(dump, expected[n]);
    }
}

} // namespace
} // namespace zelvora
