#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/hex_text.h"
#include "core/kernels.h"

namespace zelvora {
namespace {

// The dump as the reader writes it: into a buffer with two scratch characters.
std::string Dump(const std::uint8_t* bytes, std::size_t count) {
    std::string out(3 * count + 2, '#');
    const char* end = kernels::WriteSpacedHex(out.data(), bytes, count);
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
        char* end = kernels::WriteSpacedHex(line.data() + 3, bytes.data(), n);
        EXPECT_EQ(std::string(line.data(), end), std::string("x: ") + expected[n]) << n;
    }
}

// Every length up to a few 16-byte steps and past them, from every start
// within a step: the whole groups and the rest after them join without a gap.
TEST(HexText, EveryLengthAndStartGivesEachByteAsItsGroup) {
    std::vector<std::uint8_t> bytes(120);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 151 + 7);
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t count = 0; start + count <= bytes.size() && count <= 100; ++count) {
            std::string expected;
            for (std::size_t i = start; i < start + count; ++i) {
                char group[4];
                std::snprintf(group, sizeof group, "%02X ", bytes[i]);
                expected += group;
            }
            ASSERT_EQ(Dump(bytes.data() + start, count), expected) << "start " << start << ", count " << count;
        }
    }
}

// The log line of a frame: time text, ": ", the dump, CR LF.
TEST(HexText, LogLineOfAFrame) {
    const std::uint8_t frame[] = {0x00, 0x55, 0xAB};
    std::string line(HexDumpLineRoom(23, 3), '#');
    const char* end = WriteHexDumpLine(line.data(), "01.01.1970 00:00:00.000", frame, 3);
    EXPECT_EQ(std::string(line.c_str(), end), "01.01.1970 00:00:00.000: 00 55 AB \r\n");
    EXPECT_EQ(static_cast<std::size_t>(end - line.data()), HexDumpLineLength(23, 3));
}

} // namespace
} // namespace zelvora
