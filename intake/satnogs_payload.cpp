/*
 * Turns a SatNOGS hex payload into bytes in the frame buffer and packages the frame with its
 * signature hits. PlacePayload tries one bulk hex decode and falls back to placing pair by pair
 * when any pair is not hex. PlaceSatnogsFrame calls it first, then searches the same text for
 * signatures.
 */
#include "intake/satnogs_payload.h"

#include <array>
#include <cstdint>

#include "core/kernels.h"
#include "intake/satnogs_signatures.h"

namespace zelvora {

void PlacePayload(FrameBuffer& buffer, std::string_view payload) {
    std::size_t digits = payload.size();
    if (digits > 0 && payload[digits - 1] == '\r') --digits;
    // Each position takes two digits, rounding up: 5 digits give 3 positions, of which 2 are whole
    // pairs and the last holds a lone digit.
    std::size_t positions = (digits + 1) / 2;
    if (positions > static_cast<std::size_t>(kFrameSlots)) positions = kFrameSlots;
    const char* text = payload.data();
    const std::size_t wholePairs = digits / 2 < positions ? digits / 2 : positions;
    // Hex text throughout (the usual case) goes into the slots in one run.
    std::array<std::uint8_t, kFrameSlots> bytes;
    // The bulk decode reports whether every pair was hex; if not, its output is not used and each
    // pair is decoded alone, so a bad pair keeps the slot's old byte.
    if (kernels::DecodeHexPairs(text, wholePairs, bytes.data())) {
        buffer.PlaceRun(bytes.data(), wholePairs);
    } else {
        for (std::size_t i = 0; i < wholePairs; ++i) {
            const int value = kernels::HexPairValue(text + 2 * i);
            if (value >= 0) buffer.Place(static_cast<int>(i) + 1, static_cast<std::uint8_t>(value));
        }
    }
    if (wholePairs < positions) { // odd number of digits: the last one stands alone
        // The lone digit is padded with a leading '0', so "A" is placed as 0x0A.
        const char lone[2] = {'0', text[2 * wholePairs]};
        const int single = kernels::HexPairValue(lone);
        if (single >= 0) buffer.Place(static_cast<int>(wholePairs) + 1, static_cast<std::uint8_t>(single));
    }
}

DecodedFrame PlaceSatnogsFrame(FrameBuffer& buffer, std::string_view rxTime, std::string_view payload) {
    PlacePayload(buffer, payload);
    const SignatureHits hits = FindSignatureTexts(payload);
    // The data handed on is the first kTelemetryDataBytes slots after placement, which may still
    // hold earlier bytes where this payload was short or not hex.
    return {rxTime, buffer.FirstSlots(kTelemetryDataBytes), std::nullopt, hits.stm, hits.avr};
}

} // namespace zelvora
