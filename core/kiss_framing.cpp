/*
 * Converts frames to and from KISS byte stuffing: writers append escaped bytes, each FEND or FESC
 * as a two-byte pair, inside framing FENDs, and the reader undoes the pairs into a caller's
 * buffer.
 */
#include "core/kiss_framing.h"

#include <cstring>

namespace zelvora {

void AppendKissEscaped(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        if (byte == kFend) out.insert(out.end(), {kFesc, kTfend});
        else if (byte == kFesc) out.insert(out.end(), {kFesc, kTfesc});
        else out.push_back(byte);
    }
}

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
    out.push_back(kFend);
    AppendKissEscaped(out, frame);
    out.push_back(kFend);
}

std::size_t UnescapeKissFrame(const std::uint8_t* frame, std::size_t size, std::uint8_t* out) {
    const std::uint8_t* in = frame;
    const std::uint8_t* const end = frame + size;
    std::uint8_t* written = out;
    while (in < end) {
        if (*in == kFesc) {
            // The bound check keeps a FESC that is the frame's last byte from reading past end.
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
        // With no FESC left, the whole remainder is one run and the loop ends after this copy.
        const std::uint8_t* const plainEnd = escape != nullptr ? escape : end;
        std::memcpy(written, in, static_cast<std::size_t>(plainEnd - in));
        written += plainEnd - in;
        in = plainEnd;
    }
    // Each pair shrinks two bytes to one, so DB DC 41 gives C0 41 and returns 2.
    return static_cast<std::size_t>(written - out);
}

} // namespace zelvora
