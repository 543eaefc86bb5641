#include "core/kiss_framing.h"

#include <gtest/gtest.h>

#include "tests/support/kiss_bytes.h"

namespace zelvora {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Escaped;

Bytes Unescaped(const Bytes& raw) {
    Bytes out(raw.size());
    out.resize(UnescapeKissFrame(raw.data(), raw.size(), out.data()));
    return out;
}

// Each byte value escaped alone: FEND and FESC become their pairs, every
// other byte stays; a frame is that between two FENDs, command byte included.
TEST(KissEscape, EveryByteValueAndTheFrameAroundIt) {
    for (int v = 0; v < 256; ++v) {
        const auto byte = static_cast<std::uint8_t>(v);
        const Bytes expected = byte == 0xC0 ? Bytes{0xDB, 0xDC} : byte == 0xDB ? Bytes{0xDB, 0xDD} : Bytes{byte};
        Bytes escaped = {0x41};
        AppendKissEscaped(escaped, Bytes{byte});
        EXPECT_EQ(escaped, Concat({{0x41}, expected})) << "byte " << v;
        Bytes frame;
        AppendKissFrame(frame, Bytes{byte, 0x42});
        EXPECT_EQ(frame, Concat({{0xC0}, expected, {0x42, 0xC0}})) << "command byte " << v;
    }
}

// Every byte value survives escaping and unescaping, alone and between others.
TEST(KissUnescape, RoundTripsEveryByteValue) {
    Bytes all;
    for (int v = 0; v < 256; ++v) {
        const Bytes one = {static_cast<std::uint8_t>(v)};
        EXPECT_EQ(Unescaped(Escaped(one)), one) << "byte " << v;
        const Bytes framed = {0x41, static_cast<std::uint8_t>(v), 0x42};
        EXPECT_EQ(Unescaped(Escaped(framed)), framed) << "byte " << v;
        all.push_back(static_cast<std::uint8_t>(v));
    }
    EXPECT_EQ(Unescaped(Escaped(all)), all);
    // Escapes back to back, FEND and FESC in turns.
    const Bytes dense = {0xC0, 0xDB, 0xDB, 0xC0, 0xC0, 0xDB};
    EXPECT_EQ(Unescaped(Escaped(dense)), dense);
}

// FESC followed by each byte value: only TFEND and TFESC make a pair; any
// other FESC stays and the byte after it is read as usual.
TEST(KissUnescape, EveryFescPair) {
    for (int v = 0; v < 256; ++v) {
        const auto next = static_cast<std::uint8_t>(v);
        const Bytes raw = {0x01, kFesc, next, 0x02};
        Bytes expected;
        if (next == kTfend) expected = {0x01, kFend, 0x02};
        else if (next == kTfesc) expected = {0x01, kFesc, 0x02};
        else expected = {0x01, kFesc, next, 0x02};
        EXPECT_EQ(Unescaped(raw), expected) << "FESC then " << v;
    }
}

TEST(KissUnescape, LoneAndTrailingFesc) {
    const struct { const char* name; Bytes raw; Bytes unescaped; } cases[] = {
        {"empty frame", {}, {}},
        {"no escape", {0x00, 0x41, 0xDC, 0xDD}, {0x00, 0x41, 0xDC, 0xDD}},
        {"FESC alone", {kFesc}, {kFesc}},
        {"FESC as the last byte", {0x41, kFesc}, {0x41, kFesc}},
        {"lone FESC before a pair", {kFesc, kFesc, kTfend}, {kFesc, kFend}},
        {"pair then a trailing FESC", {kFesc, kTfesc, kFesc}, {kFesc, kFesc}},
        {"TFEND without FESC stays", {kTfend, kTfesc}, {kTfend, kTfesc}},
        {"escaped FESC then TFEND", {kFesc, kTfesc, kTfend}, {kFesc, kTfend}},
        {"two lone FESC", {kFesc, 0x41, kFesc, 0x42}, {kFesc, 0x41, kFesc, 0x42}},
    };
    for (const auto& c : cases) EXPECT_EQ(Unescaped(c.raw), c.unescaped) << c.name;
}

} // namespace
} // namespace zelvora
