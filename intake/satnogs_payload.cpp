#include "intake/satnogs_payload.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvora {
namespace {

// Value of a pair of hex digits, indexed by the two characters as one 16-bit
// load reads them; -1 when either is not a hex digit. One look-up per byte,
// and the entries that hex text touches fit in a few cache lines.
std::array<std::int16_t, 65536> MakeHexPairTable() {
    std::array<std::int8_t, 256> digit{};
    for (auto& entry : digit) entry = -1;
    for (int c = '0'; c <= '9'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    std::array<std::int16_t, 65536> table{};
    for (std::size_t first = 0; first < 256; ++first) {
        for (std::size_t second = 0; second < 256; ++second) {
            const std::size_t index =
                std::endian::native == std::endian::little ? (second << 8 | first) : (first << 8 | second);
            const bool valid = digit[first] >= 0 && digit[second] >= 0;
            table[index] = static_cast<std::int16_t>(valid ? digit[first] * 16 + digit[second] : -1);
        }
    }
    return table;
}
const std::array<std::int16_t, 65536> kHexPairValue = MakeHexPairTable();

// Value of a hex pair at text, -1 unless both characters are hex digits.
inline int HexPairValue(const char* text) {
    std::uint16_t index;
    std::memcpy(&index, text, sizeof index);
    return kHexPairValue[index];
}

// Value of a lone hex digit, -1 for any other character.
inline int HexDigitValue(char c) {
    const char pair[2] = {'0', c};
    return HexPairValue(pair);
}

constexpr std::size_t kNotHex = ~std::size_t{0};

#if defined(__SSE2__)
// Sixteen hex characters as eight bytes, or a negative mask when any of them
// is no hex digit. Signed compares: bytes from 0x80 up are negative and fail
// both tests; setting the case bit leaves the digits as they are.
inline __m128i DecodeHex16(__m128i c, int& valid) {
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    valid &= _mm_movemask_epi8(_mm_or_si128(digit, letter));
    const __m128i value = _mm_sub_epi8(_mm_sub_epi8(lower, _mm_set1_epi8('0')),
                                       _mm_and_si128(letter, _mm_set1_epi8('a' - '0' - 10)));
    // Each 16-bit lane holds the high digit's value in its low byte and the low digit's above it.
    const __m128i high = _mm_and_si128(_mm_slli_epi16(value, 4), _mm_set1_epi16(0x00FF));
    return _mm_or_si128(high, _mm_srli_epi16(value, 8));
}

// Thirty-two characters, sixteen bytes per step (then sixteen, eight): a
// frame line is mostly hex, and this is the reader's hottest loop. Returns
// how many bytes were written (the rest is left to the table), or kNotHex
// when a block holds any other character.
std::size_t DecodeHexBlocks(const char* text, std::size_t pairs, std::uint8_t* out) {
    std::size_t done = 0;
    for (; done + 16 <= pairs; done += 16) {
        int valid = 0xFFFF;
        const __m128i first = DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done)), valid);
        const __m128i second =
            DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done + 16)), valid);
        if (valid != 0xFFFF) return kNotHex;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(first, second));
    }
    for (; done + 8 <= pairs; done += 8) {
        int valid = 0xFFFF;
        const __m128i bytes = DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done)), valid);
        if (valid != 0xFFFF) return kNotHex;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(bytes, bytes));
    }
    return done;
}
#else
std::size_t DecodeHexBlocks(const char*, std::size_t, std::uint8_t*) { return 0; }
#endif

} // namespace

void PlacePayload(FrameBuffer& buffer, std::string_view payload) {
    std::size_t digits = payload.size();
    if (digits > 0 && payload[digits - 1] == '\r') --digits;
    std::size_t positions = (digits + 1) / 2;
    if (positions > static_cast<std::size_t>(kFrameSlots)) positions = kFrameSlots;
    const char* text = payload.data();
    const std::size_t wholePairs = digits / 2 < positions ? digits / 2 : positions;
    // Hex text throughout (the usual case) goes into the slots in one run.
    std::array<std::uint8_t, kFrameSlots> bytes;
    int invalid = 0;
    std::size_t decoded = DecodeHexBlocks(text, wholePairs, bytes.data());
    if (decoded == kNotHex) {
        invalid = -1;
        decoded = wholePairs;
    }
    for (; decoded < wholePairs; ++decoded) {
        const int value = HexPairValue(text + 2 * decoded);
        invalid |= value;
        bytes[decoded] = static_cast<std::uint8_t>(value);
    }
    if (invalid >= 0) {
        buffer.PlaceRun(bytes.data(), wholePairs);
    } else {
        for (std::size_t i = 0; i < wholePairs; ++i) {
            const int value = HexPairValue(text + 2 * i);
            if (value >= 0) buffer.Place(static_cast<int>(i) + 1, static_cast<std::uint8_t>(value));
        }
    }
    if (wholePairs < positions) { // odd number of digits: the last one stands alone
        const int single = HexDigitValue(text[2 * wholePairs]);
        if (single >= 0) buffer.Place(static_cast<int>(wholePairs) + 1, static_cast<std::uint8_t>(single));
    }
}

} // namespace zelvora
