/*
 * Two scans over a KISS frame's raw bytes: one copies the frame with escape pairs resolved,
 * copying the plain runs between escapes in one step each; the other finds the first FEND or FESC,
 * sixteen bytes at a time where SSE2 is built in. Neither allocates.
 */
#include "kiss_unescape.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvora {

std::size_t UnescapeKissFrame(const std::uint8_t* frame, std::size_t size, std::uint8_t* out) {
    const std::uint8_t* in = frame;
    const std::uint8_t* const end = frame + size;
    std::uint8_t* written = out;
    while (in < end) {
        if (*in == kFesc) {
            // A pair needs its second byte inside the frame. Example: FESC FESC TFEND gives a lone
            // FESC (one step), then FEND.
            const bool pair = in + 1 < end && (in[1] == kTfend || in[1] == kTfesc);
            if (pair) {
                *written++ = in[1] == kTfend ? kFend : kFesc;
                in += 2;
            } else {
                // A lone FESC stays; the byte after it is examined as usual.
                *written++ = kFesc;
                in += 1;
            }
            continue;
        }
        // Escapes are rare: the plain run up to the next one is copied in one step.
        const auto* escape = static_cast<const std::uint8_t*>(std::memchr(in, kFesc, static_cast<std::size_t>(end - in)));
        // With no FESC left, memchr gives null and the run reaches the frame's end.
        const std::uint8_t* const plainEnd = escape != nullptr ? escape : end;
        std::memcpy(written, in, static_cast<std::size_t>(plainEnd - in));
        written += plainEnd - in;
        in = plainEnd;
    }
    // At most size: a pair of two input bytes writes one byte and every other byte writes one.
    return static_cast<std::size_t>(written - out);
}

const std::uint8_t* FindFendOrFesc(const std::uint8_t* from, const std::uint8_t* end) {
    const std::uint8_t* p = from;
#if defined(__SSE2__)
    const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
    // movemask sets bit i for byte i of the unaligned 16-byte load, so the lowest set bit (ctz) is
    // the earliest match in the block.
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, fend), _mm_cmpeq_epi8(bytes, fesc)));
        if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    for (; p < end; ++p)
        if (*p == kFend || *p == kFesc) return p;
    return end;
}

} // namespace zelvora
