#include "core/kiss_unescape.h"

#include <gtest/gtest.h>

#include "tests/support/kiss_bytes.h"

namespace zelvora {
namespace {

using testing::Bytes;
using testing::Escaped;

Bytes Unescaped(const Bytes& raw) {
    Bytes out(raw.size());
    out.resize(UnescapeKissFrame(raw.data(), raw.size(), out.data()));
    return out;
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

// The first FEND or FESC wherever it lies against the 16-byte steps of the
// search, after bytes that are neither (0xC1 and 0xDA differ from both by one
// bit), and the end when there is none.
TEST(FindFendOrFesc, FindsTheFirstOfEitherAtEveryPosition) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                                   std::size_t{47}, std::size_t{100}}) {
        const Bytes plain(size, 0xC1);
        EXPECT_EQ(FindFendOrFesc(plain.data(), plain.data() + size), plain.data() + size) << size;
        for (std::size_t at = 0; at < size; ++at) {
            for (const std::uint8_t stop : {kFend, kFesc}) {
                Bytes bytes(size, 0xDA);
                bytes[at] = stop;
                if (at + 1 < size) bytes[size - 1] = stop == kFend ? kFesc : kFend; // a later one of the other kind
                EXPECT_EQ(FindFendOrFesc(bytes.data(), bytes.data() + size), bytes.data() + at)
                    << "size " << size << ", at " << at << ", byte " << int{stop};
            }
        }
    }
    // The search ends where it is told to, not at a FEND just behind.
    const Bytes bytes = {0x01, 0x02, 0x03, kFend};
    EXPECT_EQ(FindFendOrFesc(bytes.data(), bytes.data() + 3), bytes.data() + 3);
}

} // namespace
} // namespace zelvora
