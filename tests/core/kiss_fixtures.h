// Byte fixtures for KISS reader tests: frames, escaping and telemetry signatures.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zelvora::test {

using Bytes = std::vector<std::uint8_t>;

inline const Bytes kStmSignatureBytes = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x00, 0x00, 0x08, 0x77, 0x80, 0x00, 0x00, 0x63};
inline const Bytes kAvrSignatureBytes = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x00, 0x26};

// An 82-byte frame (command byte and 81 data bytes) of a steady filler, with
// the given bytes written from frame byte `at` on.
inline Bytes Frame82(std::uint8_t command, std::size_t at = 0, const Bytes& inside = {}, std::uint8_t filler = 0x11) {
    Bytes frame(82, filler);
    frame[0] = command;
    for (std::size_t i = 0; i < inside.size(); ++i) frame[at + i] = inside[i];
    return frame;
}

// KISS escaping of a frame's bytes (C0 -> DB DC, DB -> DB DD).
inline Bytes Escaped(const Bytes& frame) {
    Bytes out;
    for (std::uint8_t b : frame) {
        if (b == 0xC0) out.insert(out.end(), {0xDB, 0xDC});
        else if (b == 0xDB) out.insert(out.end(), {0xDB, 0xDD});
        else out.push_back(b);
    }
    return out;
}

// FEND, each frame escaped, FEND after each: how ground-station software writes a log.
inline Bytes KissLog(std::initializer_list<Bytes> frames) {
    Bytes out;
    for (const Bytes& frame : frames) {
        out.push_back(0xC0);
        const Bytes escaped = Escaped(frame);
        out.insert(out.end(), escaped.begin(), escaped.end());
        out.push_back(0xC0);
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace zelvora::test
