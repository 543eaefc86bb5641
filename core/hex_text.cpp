#include "hex_text.h"

#include <array>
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

char* WriteHexDump(char* out, const std::uint8_t* bytes, std::size_t count) {
    // One 4-byte store per byte ("HH " and a scratch character that the next
    // store overwrites); four per turn so the loads and stores overlap.
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, out += 12) {
        std::memcpy(out, kHexTable[bytes[i]].data(), 4);
        std::memcpy(out + 3, kHexTable[bytes[i + 1]].data(), 4);
        std::memcpy(out + 6, kHexTable[bytes[i + 2]].data(), 4);
        std::memcpy(out + 9, kHexTable[bytes[i + 3]].data(), 4);
    }
    for (; i < count; ++i, out += 3) std::memcpy(out, kHexTable[bytes[i]].data(), 4);
    return out;
}

char* WriteHexDumpLine(char* out, std::string_view rxTime, const std::uint8_t* frame, std::size_t length) {
    std::memcpy(out, rxTime.data(), rxTime.size());
    out += rxTime.size();
    *out++ = ':';
    *out++ = ' ';
    out = WriteHexDump(out, frame, length);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

} // namespace zelvora
