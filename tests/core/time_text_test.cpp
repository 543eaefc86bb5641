/*
 * Checks how millisecond stamps since 1970 become the fixed 23-character text "DD.MM.YYYY
 * hh:mm:ss.mmm", both through TimeTextFromMillis and through TimeTextCache::Write, which fills a
 * caller's buffer and reports whether the stamp could be formed. Stamps past kLastFormableMillis,
 * the last millisecond of 9999, come out as the all-dash text. StampText chains
 * MillisFromBigEndian, which gives no value when the bytes do not fit in 64 bits, with the text
 * conversion. EpochSecondsOfTimeText reads the text back to seconds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/time_text.h"

namespace zelvora {
namespace {

TEST(TimeText, FromMilliseconds) {
    // 86400000 is one day, so 2 * 86400000 lands on 03.01.1970, and 86400000 - 1 is the last
    // millisecond of 01.01.1970; the two stamps around kLastFormableMillis fix the edge between
    // text and dashes.
    const struct { std::uint64_t millis; const char* text; } cases[] = {
        {0, "01.01.1970 00:00:00.000"},
        {5, "01.01.1970 00:00:00.005"},
        {1500, "01.01.1970 00:00:01.500"},
        {1999, "01.01.1970 00:00:01.999"}, // seconds are cut, not rounded
        {1600000000123, "13.09.2020 12:26:40.123"},
        {2 * 86400000ull, "03.01.1970 00:00:00.000"},
        {86400000ull - 1, "01.01.1970 23:59:59.999"},
        {951782400000, "29.02.2000 00:00:00.000"},   // leap day of a century leap year
        {4107542400000, "01.03.2100 00:00:00.000"},  // 2100 is no leap year
        {1716913177000, "28.05.2024 16:19:37.000"},
        {kLastFormableMillis, "31.12.9999 23:59:59.999"},
        {kLastFormableMillis + 1, "--.--.---- --:--:--.---"},
        {~std::uint64_t{0}, "--.--.---- --:--:--.---"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeTextFromMillis(c.millis), c.text) << c.millis;
        // A new cache for each case, so no earlier stamp can leave parts to be reused.
        TimeTextCache cache;
        char out[23];
        // Write reports false for an unformable stamp but still fills the buffer, as the dash text
        // in the next check shows.
        EXPECT_EQ(cache.Write(c.millis, out), c.millis <= kLastFormableMillis);
        EXPECT_EQ(std::string(out, 23), c.text) << c.millis;
    }
}

TEST(TimeText, CacheFollowsMinuteHourAndDayChangesBothWays) {
    TimeTextCache cache;
    char out[23];
    // One cache through all steps, forwards and backwards: across midnight, to an unformable stamp
    // and back, across a minute and back, and across an hour. From 1600000000123, adding 9876
    // gives 12:26:49.999, and adding 9877 gives 12:26:50.000, a carry into the tens of seconds.
    const struct { std::uint64_t millis; const char* text; } steps[] = {
        {86400000ull - 1, "01.01.1970 23:59:59.999"},
        {86400000ull, "02.01.1970 00:00:00.000"},
        {86400000ull - 2, "01.01.1970 23:59:59.998"},
        {kLastFormableMillis + 5, "--.--.---- --:--:--.---"},
        {86400000ull + 1, "02.01.1970 00:00:00.001"},
        {86400000ull + 59999, "02.01.1970 00:00:59.999"},
        {86400000ull + 60000, "02.01.1970 00:01:00.000"},
        {86400000ull + 59000, "02.01.1970 00:00:59.000"},
        {86400000ull + 3600000 + 10, "02.01.1970 01:00:00.010"},
        {86400000ull + 3600000 + 10 + 60000 * 5 + 7000, "02.01.1970 01:05:07.010"},
        {1600000000123, "13.09.2020 12:26:40.123"},
        {1600000000123 + 9876, "13.09.2020 12:26:49.999"},
        {1600000000123 + 9877, "13.09.2020 12:26:50.000"},
    };
    for (const auto& s : steps) {
        // The result is not checked here, because every step, including the dash one, must
        // overwrite all 23 characters.
        cache.Write(s.millis, out);
        EXPECT_EQ(std::string(out, 23), s.text);
    }
}

TEST(TimeText, EpochSecondsToDate) {
    // Dividing by 1000 drops the .999, which leaves 23:59:59 on 31.12.9999; one second more has no
    // date.
    const auto last = EpochSecondsToDate(kLastFormableMillis / 1000);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->year, 9999);
    EXPECT_EQ(last->month, 12);
    EXPECT_EQ(last->day, 31);
    EXPECT_EQ(last->hour, 23);
    EXPECT_EQ(last->minute, 59);
    EXPECT_EQ(last->second, 59);
    EXPECT_FALSE(EpochSecondsToDate(kLastFormableMillis / 1000 + 1).has_value());
    const auto start = EpochSecondsToDate(0);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->year, 1970);
    EXPECT_EQ(start->day, 1);
}

// The reader's way from stamp bytes to text: the stamp, then its text.
std::string StampText(const std::vector<std::uint8_t>& bytes) {
    // No value means a number wider than 64 bits; that case and a stamp that fits but is too late
    // both end in kUnformableTimeText.
    const std::optional<std::uint64_t> millis = MillisFromBigEndian(bytes.data(), bytes.size());
    return millis ? TimeTextFromMillis(*millis) : std::string(kUnformableTimeText);
}

TEST(TimeText, BigEndianStampsOfAnyLength) {
    // 0 to 81 data bytes; leading zero bytes never make a stamp unformable.
    for (std::size_t count = 0; count <= 81; ++count) {
        std::vector<std::uint8_t> bytes(count, 0);
        if (count > 0) bytes.back() = 0x05;
        // No bytes read as 0; otherwise only the final byte counts, so any run of leading zeros
        // still gives 5.
        EXPECT_EQ(MillisFromBigEndian(bytes.data(), bytes.size()), count == 0 ? 0u : 5u) << count;
    }
    // Nine bytes with a non-zero first byte, and 81 bytes of FF, exceed 64 bits and give no value;
    // all 64 bits set fits but lies past the last formable stamp.
    const struct { const char* name; std::vector<std::uint8_t> bytes; std::optional<std::uint64_t> millis; const char* text; } cases[] = {
        {"eight bytes", {0x00, 0x00, 0x01, 0x74, 0x87, 0x6E, 0x80, 0x7B}, 1600000000123, "13.09.2020 12:26:40.123"},
        {"all 64 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ~std::uint64_t{0}, kUnformableTimeText},
        {"nine bytes", {0x01, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt, kUnformableTimeText},
        {"81 bytes of FF", std::vector<std::uint8_t>(81, 0xFF), std::nullopt, kUnformableTimeText},
        {"last formable after zeros", {0, 0, 0, 0, 0xE6, 0x77, 0xD2, 0x1F, 0xDB, 0xFF}, kLastFormableMillis,
         "31.12.9999 23:59:59.999"},
        {"one beyond", {0xE6, 0x77, 0xD2, 0x1F, 0xDC, 0x00}, kLastFormableMillis + 1, kUnformableTimeText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MillisFromBigEndian(c.bytes.data(), c.bytes.size()), c.millis) << c.name;
        EXPECT_EQ(StampText(c.bytes), c.text) << c.name;
    }
}

TEST(TimeText, CharactersTwelveToNineteenHoldTheTimeOfDay) {
    const std::string text = TimeTextFromMillis(1716913177456);
    ASSERT_EQ(text.size(), 23u);
    // Indices 11 to 18, after "DD.MM.YYYY ", hold hh:mm:ss.
    EXPECT_EQ(text.substr(11, 8), "16:19:37");
}

} // namespace
} // namespace zelvora

namespace zelvora {
namespace {

// Reception times as the two readers write them, read back as seconds since
// 1970; anything else (the unformable stamp, other layouts, impossible dates)
// is unreadable.
TEST(EpochSecondsOfTimeText, ReadsBothReadersTimesAndRefusesTheRest) {
    // Two layouts are read: the dotted one with milliseconds, and "YYYY-MM-DD hh:mm:ss" without
    // them. Each refused case breaks one rule: 29.02.2023 is no leap day, month 13, hour 24, a 'T'
    // separator, dots without milliseconds, and dashes with a fraction.
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"01.01.1970 00:00:00.000", 0.0},
        {"13.09.2020 12:26:40.123", 1600000000.123},
        {"2020-09-13 12:26:40", 1600000000.0},
        {"29.02.2024 23:59:59.999", 1709251199.999},
        {"31.12.9999 23:59:59.999", 253402300799.999},
        {kUnformableTimeText, std::nullopt},
        {"", std::nullopt},
        {"29.02.2023 00:00:00.000", std::nullopt},
        {"2020-13-01 00:00:00", std::nullopt},
        {"2020-09-13 24:00:00", std::nullopt},
        {"2020-09-13T12:26:40", std::nullopt},
        {"13.09.2020 12:26:40", std::nullopt},
        {"2020-09-13 12:26:40.5", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> seconds = EpochSecondsOfTimeText(c.text);
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.text;
        if (seconds) {
            // The seconds are doubles, so a value like 1600000000.123 is compared within 1e-4.
            EXPECT_NEAR(*seconds, *c.seconds, 1e-4) << c.text;
        }
    }
    // Every stamp the KISS reader can write reads back to its own second.
    for (std::uint64_t millis : {std::uint64_t{0}, std::uint64_t{1595340239250}, std::uint64_t{951782400000}, kLastFormableMillis})
        EXPECT_NEAR(*EpochSecondsOfTimeText(TimeTextFromMillis(millis)), millis / 1000.0, 1e-4) << millis;
}

} // namespace
} // namespace zelvora
