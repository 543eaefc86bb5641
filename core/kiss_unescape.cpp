#include "kiss_unescape.h"

#include <cstring>

namespace zelvora {

std::size_t UnescapeKissFrame(const std::uint8_t* frame, std::size_t size, std::uint8_t* out) {
    if (size == 0) return 0;
    const std::uint8_t* in = frame;
    const std::uint8_t* const end = frame + size;
    std::uint8_t* written = out;
    // Escapes are rare: the plain runs between them are copied in one step each.
    for (;;) {
        const auto* escape = static_cast<const std::uint8_t*>(std::memchr(in, kFesc, static_cast<std::size_t>(end - in)));
        const std::uint8_t* const plainEnd = escape != nullptr ? escape : end;
        const std::size_t plain = static_cast<std::size_t>(plainEnd - in);
        if (plain != 0) std::memcpy(written, in, plain);
        written += plain;
        if (escape == nullptr) break;
        const bool pair = escape + 1 < end && (escape[1] == kTfend || escape[1] == kTfesc);
        if (pair) {
            *written++ = escape[1] == kTfend ? kFend : kFesc;
            in = escape + 2;
        } else {
            // A lone FESC stays; the byte after it is examined as usual.
            *written++ = kFesc;
            in = escape + 1;
        }
    }
    return static_cast<std::size_t>(written - out);
}

} // namespace zelvora
