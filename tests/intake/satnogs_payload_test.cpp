#include "intake/satnogs_payload.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

int PlainDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The placement rules one position at a time, the way a reader of the rules
// would write them: the model the block decoder must match.
void PlainPlace(FrameBuffer& buffer, std::string digits) {
    if (!digits.empty() && digits.back() == '\r') digits.pop_back();
    for (std::size_t i = 0; 2 * i < digits.size() && i < static_cast<std::size_t>(kFrameSlots); ++i) {
        const int high = PlainDigit(digits[2 * i]);
        if (2 * i + 1 < digits.size()) {
            const int low = PlainDigit(digits[2 * i + 1]);
            if (high >= 0 && low >= 0) buffer.Place(static_cast<int>(i) + 1, static_cast<std::uint8_t>(high * 16 + low));
        } else if (high >= 0) {
            buffer.Place(static_cast<int>(i) + 1, static_cast<std::uint8_t>(high));
        }
    }
}

// Hex text of `pairs` bytes in both letter cases.
std::string HexRun(std::size_t pairs) {
    const char* digits = "0123456789abcdefABCDEF";
    std::string text;
    for (std::size_t i = 0; i < 2 * pairs; ++i) text += digits[(i * 7 + i / 5) % 22];
    return text;
}

void ExpectSameSlots(const std::string& payload, const std::string& label) {
    FrameBuffer fast, plain;
    for (int k = 1; k <= kFrameSlots; ++k) {
        fast.Place(k, 0x77);
        plain.Place(k, 0x77);
    }
    PlacePayload(fast, payload);
    PlainPlace(plain, payload);
    for (int k = 1; k <= kFrameSlots; ++k) ASSERT_EQ(fast.Slot(k), plain.Slot(k)) << label << ", slot " << k;
}

// Payload lengths around the decoder's blocks of 8, 16 and 32 digits pairs
// and the 512-slot end, each clean and with one foreign character at the
// start, at a block edge and at the end. The foreign characters are the
// neighbours of the digit and letter ranges, where a range test is off by one.
TEST(SatnogsPayload, BlockDecodingMatchesThePlainRules) {
    const std::size_t pairCounts[] = {0, 1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 41, 81, 255, 511, 512, 513, 600};
    const char foreign[] = {'/', ':', '@', 'G', '`', 'g', ' ', '\r', '\0', '\x80', '\xB0', '\xFF'};
    for (const std::size_t pairs : pairCounts) {
        const std::string clean = HexRun(pairs);
        ExpectSameSlots(clean, "clean " + std::to_string(pairs));
        ExpectSameSlots(clean + "A", "odd digit after " + std::to_string(pairs));
        ExpectSameSlots(clean + "\r", "CR after " + std::to_string(pairs));
        if (clean.empty()) continue;
        for (const char c : foreign) {
            for (const std::size_t at : {std::size_t{0}, std::size_t{15}, std::size_t{16}, std::size_t{31}, clean.size() - 1}) {
                if (at >= clean.size()) continue;
                std::string payload = clean;
                payload[at] = c;
                ExpectSameSlots(payload, std::to_string(pairs) + " pairs, character " +
                                             std::to_string(static_cast<unsigned char>(c)) + " at " + std::to_string(at));
            }
        }
    }
}

} // namespace
} // namespace zelvora
