#include "hex_text.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)
#define ZELVORA_HEX_SHUFFLE 1

// 16 bytes to 48 characters at once: the digits of each nibble picked from a
// register by a byte shuffle, the pairs spread to their places and the
// spaces put between them.
__attribute__((target("ssse3"))) char* WriteHexDumpShuffled(char* out, const std::uint8_t* bytes, std::size_t count) {
    const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i nibble = _mm_set1_epi8(0x0F);
    constexpr char no = -1; // a shuffle index that gives 0
    const __m128i place0 = _mm_setr_epi8(0, 1, no, 2, 3, no, 4, 5, no, 6, 7, no, 8, 9, no, 10);
    const __m128i place1Low = _mm_setr_epi8(11, no, 12, 13, no, 14, 15, no, no, no, no, no, no, no, no, no);
    const __m128i place1High = _mm_setr_epi8(no, no, no, no, no, no, no, no, 0, 1, no, 2, 3, no, 4, 5);
    const __m128i place2 = _mm_setr_epi8(no, 6, 7, no, 8, 9, no, 10, 11, no, 12, 13, no, 14, 15, no);
    const __m128i spaces0 = _mm_setr_epi8(0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0);
    const __m128i spaces1 = _mm_setr_epi8(0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0);
    const __m128i spaces2 = _mm_setr_epi8(' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ', 0, 0, ' ');
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, out += 48) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(v, nibble));
        const __m128i pairs0 = _mm_unpacklo_epi8(high, low); // bytes 0..7 as "HL" pairs
        const __m128i pairs1 = _mm_unpackhi_epi8(high, low); // bytes 8..15
        const __m128i out0 = _mm_or_si128(_mm_shuffle_epi8(pairs0, place0), spaces0);
        const __m128i out1 = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(pairs0, place1Low), _mm_shuffle_epi8(pairs1, place1High)), spaces1);
        const __m128i out2 = _mm_or_si128(_mm_shuffle_epi8(pairs1, place2), spaces2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), out0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), out1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), out2);
    }
    for (; i < count; ++i, out += 3) std::memcpy(out, kHexTable[bytes[i]].data(), 4);
    return out;
}

bool CanShuffleBytes() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

} // namespace

char* WriteHexDump(char* out, const std::uint8_t* bytes, std::size_t count) {
#if defined(ZELVORA_HEX_SHUFFLE)
    if (count >= 16 && CanShuffleBytes()) return WriteHexDumpShuffled(out, bytes, count);
#endif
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
