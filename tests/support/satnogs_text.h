// Text builders for SatNOGS inputs: hex payloads and the telemetry
// signatures' hex text (from the engine's signature bytes).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/frame_kind.h"

namespace zelvora::testing {

// Two upper-case hex digits per byte, no separators.
inline std::string HexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

inline std::string SignatureText(FrameKind kind) { return HexText(SignatureOf(kind)); }

} // namespace zelvora::testing
