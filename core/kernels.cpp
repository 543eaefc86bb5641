#include "core/kernels.h"

#include <array>
#include <cstring>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZELVORA_HEX_SHUFFLE 1
#endif

namespace zelvora::kernels {

namespace {

// "HH " for each byte value, four bytes per entry so that one copy writes a
// group (its fourth character is overwritten by the next group).
constexpr std::array<std::array<char, 4>, 256> MakeHexTable() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> table{};
    for (int v = 0; v < 256; ++v) table[static_cast<std::size_t>(v)] = {digits[v >> 4], digits[v & 15], ' ', ' '};
    return table;
}
constexpr auto kHexTable = MakeHexTable();

inline char* WriteHexGroups(char* out, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, out += 3) std::memcpy(out, kHexTable[bytes[i]].data(), 4);
    return out;
}

// The value of a hex digit, -1 for any other character.
constexpr std::array<std::int8_t, 256> MakeDigitTable() {
    std::array<std::int8_t, 256> digit{};
    for (auto& entry : digit) entry = -1;
    for (int c = '0'; c <= '9'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    return digit;
}
constexpr auto kDigitValue = MakeDigitTable();

#if defined(ZELVORA_HEX_SHUFFLE)
// 16 bytes to 48 characters at once: the digits of each nibble picked from a
// register by a byte shuffle, the pairs spread to their places and the
// spaces put between them. Returns the bytes done (whole steps of 16).
__attribute__((target("ssse3"))) std::size_t WriteSpacedHex16(char* out, const std::uint8_t* bytes,
                                                              std::size_t count) {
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
    return i;
}

bool CanShuffleBytes() {
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

#if defined(__SSE2__)
// Sixteen hex characters as eight bytes; valid loses the bits of characters
// that are no hex digit. Signed compares: bytes from 0x80 up are negative and
// fail both tests; setting the case bit leaves the digits as they are.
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
#endif

} // namespace

char* WriteSpacedHex(char* out, const std::uint8_t* bytes, std::size_t count) {
#if defined(ZELVORA_HEX_SHUFFLE)
    if (count >= 16 && CanShuffleBytes()) {
        const std::size_t done = WriteSpacedHex16(out, bytes, count);
        return WriteHexGroups(out + 3 * done, bytes + done, count - done);
    }
#endif
    return WriteHexGroups(out, bytes, count);
}

int HexPairValue(const char* text) {
    const int high = kDigitValue[static_cast<unsigned char>(text[0])];
    const int low = kDigitValue[static_cast<unsigned char>(text[1])];
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool DecodeHexPairs(const char* text, std::size_t pairs, std::uint8_t* out) {
    std::size_t done = 0;
#if defined(__SSE2__)
    // Thirty-two characters, sixteen bytes per step (then sixteen, eight).
    for (; done + 16 <= pairs; done += 16) {
        int valid = 0xFFFF;
        const __m128i first = DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done)), valid);
        const __m128i second =
            DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done + 16)), valid);
        if (valid != 0xFFFF) return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(first, second));
    }
    for (; done + 8 <= pairs; done += 8) {
        int valid = 0xFFFF;
        const __m128i bytes = DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done)), valid);
        if (valid != 0xFFFF) return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(bytes, bytes));
    }
#endif
    return plain::DecodeHexPairs(text + 2 * done, pairs - done, out + done);
}

void CopyLines(std::uint8_t* out, const std::uint8_t* in, std::size_t size) {
#if defined(__SSE2__)
    for (std::size_t i = 0; i < size; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_load_si128(reinterpret_cast<const __m128i*>(in + i)));
#else
    plain::CopyLines(out, in, size);
#endif
}

void FenceCopiedLines() {
#if defined(__SSE2__)
    // Streaming stores are ordered only by a fence.
    _mm_sfence();
#endif
}

void AdviseLargePages(const void* begin, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kLargePage - 1);
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

namespace plain {

char* WriteSpacedHex(char* out, const std::uint8_t* bytes, std::size_t count) {
    return WriteHexGroups(out, bytes, count);
}

bool DecodeHexPairs(const char* text, std::size_t pairs, std::uint8_t* out) {
    for (std::size_t i = 0; i < pairs; ++i) {
        const int value = HexPairValue(text + 2 * i);
        if (value < 0) return false;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

void CopyLines(std::uint8_t* out, const std::uint8_t* in, std::size_t size) { std::memcpy(out, in, size); }

} // namespace plain

} // namespace zelvora::kernels
