// Each fast kernel against its plain path: every length from 0 to past a few
// 16-byte steps and some large ones, from every start within a step, so that
// the whole steps and the bytes after them meet without a gap or an overlap.
#include "core/kernels.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace zelvora {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::vector<std::size_t>& Lengths() {
    static const std::vector<std::size_t> lengths = [] {
        std::vector<std::size_t> all;
        for (std::size_t n = 0; n <= 80; ++n) all.push_back(n);
        for (std::size_t n : {127, 128, 129, 1000, 4099}) all.push_back(n);
        return all;
    }();
    return lengths;
}
constexpr std::size_t kStarts = 16;

// Bytes that follow no pattern the kernels could lean on, none equal to either avoided value.
Bytes Noise(std::size_t size, std::uint8_t avoid1 = 0xFF, std::uint8_t avoid2 = 0xFF) {
    Bytes bytes(size);
    std::uint32_t seed = 12345;
    for (auto& b : bytes) {
        do {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(seed >> 24);
        } while (b == avoid1 || b == avoid2);
    }
    return bytes;
}

// The first of either byte wherever it lies, a later one of the other kind
// behind it, and none at all.
TEST(Kernels, FindEitherByteMatchesThePlainPath) {
    constexpr std::uint8_t a = 0xC0, b = 0xDB;
    for (const std::size_t length : Lengths()) {
        for (std::size_t start = 0; start < kStarts; ++start) {
            std::vector<std::size_t> places = {length}; // none
            for (std::size_t at = 0; at < length; at += length > 200 ? 97 : 1) places.push_back(at);
            for (const std::size_t at : places) {
                for (const std::uint8_t stop : {a, b}) {
                    Bytes bytes = Noise(start + length, a, b);
                    const std::uint8_t* from = bytes.data() + start;
                    if (at < length) bytes[start + at] = stop;
                    if (at + 1 < length) bytes.back() = stop == a ? b : a;
                    const std::uint8_t* end = from + length;
                    const std::uint8_t* plain = kernels::plain::FindEitherByte(from, end, a, b);
                    ASSERT_EQ(plain, from + at) << "length " << length << ", at " << at;
                    ASSERT_EQ(kernels::FindEitherByte(from, end, a, b), plain)
                        << "length " << length << ", start " << start << ", at " << at;
                }
            }
        }
    }
}

// A pair at every place, after a first byte without its second and a second
// without its first; with the distances of short and long heads.
TEST(Kernels, FindBytePairMatchesThePlainPath) {
    constexpr std::uint8_t first = 0x55, second = 0x00;
    for (const std::size_t distance : {std::size_t{1}, std::size_t{6}, std::size_t{16}}) {
        for (const std::size_t starts : Lengths()) {
            for (std::size_t start = 0; start < kStarts; ++start) {
                std::vector<std::size_t> places = {starts};
                for (std::size_t at = 0; at < starts; at += starts > 200 ? 89 : 1) places.push_back(at);
                for (const std::size_t at : places) {
                    Bytes bytes = Noise(start + starts + distance, first, second);
                    const std::uint8_t* from = bytes.data() + start;
                    if (at < starts) {
                        bytes[start + at] = first;
                        bytes[start + at + distance] = second;
                    }
                    if (at >= 2 && at <= starts) {
                        bytes[start + at - 2] = first; // its second is noise
                        // A second whose first is noise.
                        if (distance != 1) bytes[start + at - 1 + distance] = second;
                    }
                    const std::uint8_t* lastStart = from + starts;
                    const std::uint8_t* plain = kernels::plain::FindBytePair(from, lastStart, first, second, distance);
                    ASSERT_EQ(plain, from + at) << "distance " << distance << ", starts " << starts << ", at " << at;
                    ASSERT_EQ(kernels::FindBytePair(from, lastStart, first, second, distance), plain)
                        << "distance " << distance << ", starts " << starts << ", start " << start << ", at " << at;
                }
            }
        }
    }
}

TEST(Kernels, WriteSpacedHexMatchesThePlainPath) {
    const Bytes bytes = Noise(kStarts + 4099);
    for (const std::size_t length : Lengths()) {
        for (std::size_t start = 0; start < kStarts; ++start) {
            // The text's start moves with the bytes' start, so that it too lies anywhere in a step.
            std::string fast(start + 3 * length + 2, '#'), plain(start + 3 * length + 2, '#');
            const char* fastEnd = kernels::WriteSpacedHex(fast.data() + start, bytes.data() + start, length);
            const char* plainEnd = kernels::plain::WriteSpacedHex(plain.data() + start, bytes.data() + start, length);
            ASSERT_EQ(plainEnd - plain.data(), static_cast<std::ptrdiff_t>(start + 3 * length));
            ASSERT_EQ(fastEnd - fast.data(), plainEnd - plain.data()) << "length " << length << ", start " << start;
            ASSERT_EQ(fast.substr(0, start + 3 * length), plain.substr(0, start + 3 * length))
                << "length " << length << ", start " << start;
        }
    }
}

// Every pair of characters, against strtol.
TEST(Kernels, HexPairValueOfEveryPairOfCharacters) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const char pair[3] = {static_cast<char>(first), static_cast<char>(second), 0};
            const bool hex = std::isxdigit(first) && std::isxdigit(second);
            const int expected = hex ? static_cast<int>(std::strtol(pair, nullptr, 16)) : -1;
            ASSERT_EQ(kernels::HexPairValue(pair), expected) << first << " " << second;
        }
    }
}

// Hex text of both letter cases decodes as the plain path does; one
// character that is no hex digit (those next to the digits and letters, and
// bytes from 0x80 up) anywhere makes both refuse the text.
TEST(Kernels, DecodeHexPairsMatchesThePlainPath) {
    const Bytes values = Noise(kStarts + 4099);
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const char* digits = i % 2 == 0 ? "0123456789ABCDEF" : "0123456789abcdef";
        text += digits[values[i] >> 4];
        text += digits[values[i] & 15];
    }
    const std::string notHex = std::string("/:@G`g \xB0\xC1\x80\xFF", 11) + '\0';
    for (const std::size_t pairs : Lengths()) {
        for (std::size_t start = 0; start < kStarts; ++start) {
            const char* from = text.data() + 2 * start;
            Bytes fast(pairs + 1, 0xEE), plain(pairs + 1, 0xEE);
            ASSERT_TRUE(kernels::plain::DecodeHexPairs(from, pairs, plain.data()));
            ASSERT_TRUE(kernels::DecodeHexPairs(from, pairs, fast.data())) << "pairs " << pairs << ", start " << start;
            ASSERT_EQ(fast, plain) << "pairs " << pairs << ", start " << start;
            ASSERT_TRUE(std::equal(plain.begin(), plain.end() - 1, values.begin() + static_cast<std::ptrdiff_t>(start)));

            for (std::size_t at = 0; at < 2 * pairs; at += pairs > 200 ? 101 : 1) {
                std::string damaged(from, 2 * pairs);
                damaged[at] = notHex[at % notHex.size()];
                ASSERT_FALSE(kernels::plain::DecodeHexPairs(damaged.data(), pairs, plain.data()));
                ASSERT_FALSE(kernels::DecodeHexPairs(damaged.data(), pairs, fast.data()))
                    << "pairs " << pairs << ", start " << start << ", character " << at << " is "
                    << int{static_cast<unsigned char>(damaged[at])};
            }
        }
    }
}

TEST(Kernels, CopyLinesMatchesThePlainPath) {
    const Bytes source = Noise(4096);
    alignas(64) std::uint8_t in[4096];
    alignas(64) std::uint8_t fast[4096 + 64];
    alignas(64) std::uint8_t plain[4096 + 64];
    std::copy(source.begin(), source.begin() + 4096, in);
    for (std::size_t size = 0; size <= 4096; size += 64) {
        std::fill(std::begin(fast), std::end(fast), 0xEE);
        std::fill(std::begin(plain), std::end(plain), 0xEE);
        kernels::CopyLines(fast, in, size);
        kernels::FenceCopiedLines();
        kernels::plain::CopyLines(plain, in, size);
        ASSERT_TRUE(std::equal(std::begin(fast), std::end(fast), std::begin(plain))) << "size " << size;
        ASSERT_TRUE(std::equal(in, in + size, fast)) << "size " << size;
    }
}

} // namespace
} // namespace zelvora
