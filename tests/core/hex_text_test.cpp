#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/hex_text.h"

namespace zelvora {
namespace {

// The dump as the reader writes it: into a buffer with two scratch characters.
std::string Dump(const std::uint8_t* bytes, std::size_t count) {
    std::string out(3 * count + 2, '#');
    const char* end = WriteHexDump(out.data(), bytes, count);
    EXPECT_EQ(end, out.data() + 3 * count);
    out.resize(3 * count);
    return out;
}

TEST(HexText, EveryByteValue) {
    std::vector<std::uint8_t> all(256);
    std::string expected;
    for (int v = 0; v < 256; ++v) {
        all[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
        char two[3];
        std::snprintf(two, sizeof two, "%02X", v);
        const std::uint8_t one = static_cast<std::uint8_t>(v);
        EXPECT_EQ(Dump(&one, 1), std::string(two) + " ");
        expected += two;
        expected += ' ';
    }
    EXPECT_EQ(Dump(all.data(), all.size()), expected);
}

// Lengths around the four-byte groups, and characters before the dump kept.
TEST(HexText, DumpsOfEveryShortLengthEndWithOneSpace) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x55, 0xAB, 0xC0, 0xDB};
    const char* expected[] = {"", "00 ", "00 55 ", "00 55 AB ", "00 55 AB C0 ", "00 55 AB C0 DB "};
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        std::string line = "x: " + std::string(3 * n + 2, '#');
        char* end = WriteHexDump(line.data() + 3, bytes.data(), n);
        EXPECT_EQ(std::string(line.data(), end), std::string("x: ") + expected[n]) << n;
    }
}

} // namespace
} // namespace zelvora
