#include "hex_text.h"

#include <array>
#include <bit>
#include <cstring>

namespace zelvora {

namespace {

// "HH " for each byte value, four bytes per entry so one copy writes a group.
constexpr std::array<std::array<char, 4>, 256> MakeHexTable() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> table{};
    for (int v = 0; v < 256; ++v) table[static_cast<std::size_t>(v)] = {digits[v >> 4], digits[v & 15], ' ', ' '};
    return table;
}

constexpr auto kHexTable = MakeHexTable();

} // namespace

std::string HexByte(std::uint8_t value) {
    return std::string(kHexTable[value].data(), 2);
}

void AppendHexDump(std::string& out, const std::uint8_t* bytes, std::size_t count) {
    const std::size_t start = out.size();
    out.resize(start + 3 * count + 2);
    WriteHexDump(out.data() + start, bytes, count);
    out.resize(start + 3 * count);
}

char* WriteHexDump(char* out, const std::uint8_t* bytes, std::size_t count) {
    // Two groups per 8-byte store ("HH HH " and two scratch characters that
    // the next store overwrites), one 4-byte store for an odd last group.
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2, out += 6) {
        std::uint32_t first, second;
        std::memcpy(&first, kHexTable[bytes[i]].data(), 4);
        std::memcpy(&second, kHexTable[bytes[i + 1]].data(), 4);
        std::uint64_t pair;
        if constexpr (std::endian::native == std::endian::little) {
            pair = (first & 0xFFFFFFu) | static_cast<std::uint64_t>(second) << 24;
        } else {
            pair = static_cast<std::uint64_t>(first & 0xFFFFFF00u) << 32 | static_cast<std::uint64_t>(second) << 8;
        }
        std::memcpy(out, &pair, 8);
    }
    if (i < count) {
        std::memcpy(out, kHexTable[bytes[i]].data(), 4);
        out += 3;
    }
    return out;
}

} // namespace zelvora
