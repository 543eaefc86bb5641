#include "extractors.h"

#include <cstring>

namespace zelvora {

double BytesToNumber(const std::uint8_t* bytes, int first, int last, bool unsignedFlag) {
    double result = bytes[first];
    double weight = 1;
    for (int i = first + 1; i <= last; ++i) {
        weight *= 256;
        const bool signedTop = (i == last) && !unsignedFlag && bytes[last] >= 128;
        result += (signedTop ? bytes[i] - 256.0 : static_cast<double>(bytes[i])) * weight;
    }
    return result;
}

double ReadU8(const FrameBuffer& buffer, int k) {
    return buffer.Slot(k);
}

namespace {

// Slots k and k+1 in composer order: position 1 the low byte, position 2 the high byte.
double Compose16(const FrameBuffer& buffer, int k, bool unsignedFlag) {
    const std::uint8_t bytes[3] = {0, buffer.Slot(k + 1), buffer.Slot(k)};
    return BytesToNumber(bytes, 1, 2, unsignedFlag);
}

} // namespace

double ReadU16BE(const FrameBuffer& buffer, int k) {
    return Compose16(buffer, k, true);
}

double ReadS16BE(const FrameBuffer& buffer, int k) {
    return Compose16(buffer, k, false);
}

double ReadU32BE(const FrameBuffer& buffer, int k) {
    const std::uint8_t bytes[5] = {0, buffer.Slot(k + 3), buffer.Slot(k + 2), buffer.Slot(k + 1), buffer.Slot(k)};
    return BytesToNumber(bytes, 1, 4, true);
}

double ReadF32BE(const FrameBuffer& buffer, int k) {
    // Reversed into the little-endian memory image of the single, then copied
    // bit for bit: no conversion, so NaN payloads survive.
    const std::uint8_t image[4] = {buffer.Slot(k + 3), buffer.Slot(k + 2), buffer.Slot(k + 1), buffer.Slot(k)};
    std::uint32_t bits = static_cast<std::uint32_t>(image[0]) | static_cast<std::uint32_t>(image[1]) << 8 |
                         static_cast<std::uint32_t>(image[2]) << 16 | static_cast<std::uint32_t>(image[3]) << 24;
    if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0) {
        // NaN: widen by hand so that the payload, and a signalling NaN's clear
        // quiet bit, reach the double unchanged (a hardware widening quiets it).
        const std::uint64_t wide = static_cast<std::uint64_t>(bits & 0x80000000u) << 32 | 0x7FF0000000000000ull |
                                   static_cast<std::uint64_t>(bits & 0x007FFFFFu) << 29;
        double value;
        std::memcpy(&value, &wide, sizeof value);
        return value;
    }
    float single;
    static_assert(sizeof single == sizeof bits);
    std::memcpy(&single, &bits, sizeof single);
    return static_cast<double>(single);
}

} // namespace zelvora
