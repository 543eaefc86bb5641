// Byte builders for KISS inputs: frames, escaping and the telemetry
// signatures (taken from the engine, so they are written down only once).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/frame_kind.h"
#include "core/kiss_framing.h"

namespace zelvora::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes SignatureBytes(FrameKind kind) {
    const auto signature = SignatureOf(kind);
    return Bytes(signature.begin(), signature.end());
}

// An 82-byte frame (command byte and 81 data bytes) of a steady filler, with
// the given bytes written from frame byte `at` on.
inline Bytes Frame82(std::uint8_t command, std::size_t at = 0, const Bytes& inside = {}, std::uint8_t filler = 0x11) {
    Bytes frame(82, filler);
    frame[0] = command;
    for (std::size_t i = 0; i < inside.size(); ++i) frame[at + i] = inside[i];
    return frame;
}

// An 82-byte frame with the kind's signature right after the command byte.
inline Bytes TelemetryFrame(FrameKind kind) { return Frame82(0x00, 1, SignatureBytes(kind)); }

// A command-9 frame stamping `millis` (eight big-endian bytes).
inline Bytes TimeStampFrame(std::uint64_t millis) {
    Bytes frame{kTimeStampCommand};
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(millis >> shift));
    return frame;
}

// KISS escaping of a frame's bytes (C0 -> DB DC, DB -> DB DD).
inline Bytes Escaped(const Bytes& frame) {
    Bytes out;
    AppendKissEscaped(out, frame);
    return out;
}

// FEND, each frame escaped, FEND after each: how ground-station software writes a log.
inline Bytes KissLog(std::initializer_list<Bytes> frames) {
    Bytes out;
    for (const Bytes& frame : frames) AppendKissFrame(out, frame);
    return out;
}

// The bytes as a hex dump shows them: "HH HH ... HH", one space between
// bytes, for searching a dump line.
inline std::string DumpText(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace zelvora::testing
