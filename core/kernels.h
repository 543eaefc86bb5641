// The byte loops that the readers and writers spend their time in, each with
// a fast path (SSE2, SSSE3, streaming stores, large pages) and a plain path
// beside it in kernels::plain that gives the same result on every input. The
// protocol code calls these by name and holds no speed tricks of its own; the
// tests hold each fast path against its plain one.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvora::kernels {

// The first byte in [from, end) equal to a or to b, or end when there is none.
inline const std::uint8_t* FindEitherByte(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t a,
                                          std::uint8_t b);

// The first p in [from, lastStart) with p[0] == first and p[distance] == second,
// or lastStart when there is none. The bytes up to lastStart[distance - 1]
// must be readable.
inline const std::uint8_t* FindBytePair(const std::uint8_t* from, const std::uint8_t* lastStart, std::uint8_t first,
                                        std::uint8_t second, std::size_t distance);

// Writes "HH " (upper-case digits) for every byte, 3 * count characters at
// out, and returns their end. out needs room for two scratch characters more.
char* WriteSpacedHex(char* out, const std::uint8_t* bytes, std::size_t count);

// The value of the two hex digits (either letter case) at text, -1 when
// either character is no hex digit.
int HexPairValue(const char* text);

// Writes the values of `pairs` pairs of hex digits at text to out. False when
// any pair is not two hex digits; out then holds nothing of use.
bool DecodeHexPairs(const char* text, std::size_t pairs, std::uint8_t* out);

// Copies whole cache lines (size a multiple of 64, both ends 64-byte aligned)
// without reading the target's lines first: a block another core last read
// is replaced, not fetched back. FenceCopiedLines must follow before another
// thread reads them.
void CopyLines(std::uint8_t* out, const std::uint8_t* in, std::size_t size);
void FenceCopiedLines();

// Advice that the whole 2 MiB pages inside [begin, begin + bytes) of a buffer
// not yet touched be backed by large pages. Where each first touch of a
// 4 KiB page is dear (virtual machines), filling tens of MB costs more in
// faults than in the filling; with large pages it costs a fault per 2 MiB.
// Only advice: where the system refuses it nothing changes.
void AdviseLargePages(const void* begin, std::size_t bytes);

// The same results, one byte at a time.
namespace plain {
inline const std::uint8_t* FindEitherByte(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t a,
                                          std::uint8_t b) {
    for (const std::uint8_t* p = from; p < end; ++p)
        if (*p == a || *p == b) return p;
    return end;
}
inline const std::uint8_t* FindBytePair(const std::uint8_t* from, const std::uint8_t* lastStart, std::uint8_t first,
                                        std::uint8_t second, std::size_t distance) {
    for (const std::uint8_t* p = from; p < lastStart; ++p)
        if (p[0] == first && p[distance] == second) return p;
    return lastStart;
}
char* WriteSpacedHex(char* out, const std::uint8_t* bytes, std::size_t count);
bool DecodeHexPairs(const char* text, std::size_t pairs, std::uint8_t* out);
void CopyLines(std::uint8_t* out, const std::uint8_t* in, std::size_t size);
} // namespace plain

// The searches are called for every frame and are defined here, so that
// they are compiled into the reader's loop.

inline const std::uint8_t* FindEitherByte(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t a,
                                          std::uint8_t b) {
    const std::uint8_t* p = from;
#if defined(__SSE2__)
    const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
    const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB)));
        if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    return plain::FindEitherByte(p, end, a, b);
}

inline const std::uint8_t* FindBytePair(const std::uint8_t* from, const std::uint8_t* lastStart, std::uint8_t first,
                                        std::uint8_t second, std::size_t distance) {
    const std::uint8_t* p = from;
#if defined(__SSE2__)
    // Sixteen starts at a time.
    const __m128i wantFirst = _mm_set1_epi8(static_cast<char>(first));
    const __m128i wantSecond = _mm_set1_epi8(static_cast<char>(second));
    for (; lastStart - p >= 16; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + distance));
        const int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantSecond)));
        if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    return plain::FindBytePair(p, lastStart, first, second, distance);
}

} // namespace zelvora::kernels
