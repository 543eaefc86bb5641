// The two frame kinds the satellite sends and the byte signatures that mark
// them. The field table names each field's frame kind; the readers build
// their searches from these signatures (the KISS reader on bytes, the SatNOGS
// reader on their hex text), so a signature is written down only here.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zelvora {

enum class FrameKind { Stm, Avr };

// Searched anywhere in a frame; a frame holding both makes one record of each kind.
inline constexpr std::array<std::uint8_t, 14> kStmSignature = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x00,
                                                               0x00, 0x08, 0x77, 0x80, 0x00, 0x00, 0x63};
inline constexpr std::array<std::uint8_t, 8> kAvrSignature = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x00, 0x26};

constexpr std::span<const std::uint8_t> SignatureOf(FrameKind kind) {
    return kind == FrameKind::Stm ? std::span<const std::uint8_t>(kStmSignature)
                                  : std::span<const std::uint8_t>(kAvrSignature);
}

} // namespace zelvora
