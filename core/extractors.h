// Byte-order extraction: composes numbers from FrameBuffer slots. Multi-byte
// fields are big-endian (the lower slot holds the most significant byte).
#pragma once

#include <cstdint>

#include "telemetry_state.h"

namespace zelvora {

// Composes bytes[first..last] least significant byte first. Only the most
// significant byte (bytes[last]) can carry a sign, and only when
// unsignedFlag is false and first < last.
double BytesToNumber(const std::uint8_t* bytes, int first, int last, bool unsignedFlag);

double ReadU8(const FrameBuffer& buffer, int k);
double ReadU16BE(const FrameBuffer& buffer, int k);
double ReadS16BE(const FrameBuffer& buffer, int k);
double ReadU32BE(const FrameBuffer& buffer, int k);
// Slots k..k+3 reinterpreted bit for bit as an IEEE-754 single, widened to
// double. NaN payloads and infinities are carried as they are.
double ReadF32BE(const FrameBuffer& buffer, int k);

} // namespace zelvora
