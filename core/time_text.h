// Reception time texts of KISS time-stamp frames: "dd.mm.yyyy hh:mm:ss.mmm".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zelvora {

struct CalendarTime {
    int year, month, day, hour, minute, second;
};

struct CivilDate {
    int year, month, day;
};

// The proleptic Gregorian date of a day number (days since 1970-01-01, also
// before it; no zones).
CivilDate CivilFromDays(std::int64_t days);

// Whole seconds since 1970-01-01 00:00:00 (every day 86400 s, no zones) as a
// calendar date; empty when the date cannot be formed (after 31.12.9999).
std::optional<CalendarTime> EpochSecondsToDate(std::uint64_t seconds);

// The 23-character time text of a time stamp in milliseconds. A time stamp
// whose date cannot be formed gives kUnformableTimeText.
std::string TimeTextFromMillis(std::uint64_t millis);
// Same, written into out[0..22]; returns false for an unformable stamp.
bool WriteTimeText(std::uint64_t millis, char* out);

// Writes time texts of stamps that mostly follow each other by seconds (a
// KISS log): the date is worked out again only when the day changes, hours
// and minutes when the minute changes; otherwise only the seconds and
// milliseconds are written.
class TimeTextCache {
public:
    // As WriteTimeText.
    bool Write(std::uint64_t millis, char* out);

private:
    static constexpr std::size_t kMinuteTextLength = 17; // "dd.mm.yyyy hh:mm:"
    std::uint64_t day_ = ~std::uint64_t{0};
    char date_[11] = {}; // "dd.mm.yyyy " of day_
    std::uint64_t minute_ = ~std::uint64_t{0};
    char minuteText_[kMinuteTextLength] = {};
};

// The stamp of big-endian bytes (leading zero bytes skipped); empty when it
// needs more than 64 bits, which is far beyond any formable date.
std::optional<std::uint64_t> MillisFromBigEndian(const std::uint8_t* bytes, std::size_t count);

// Seconds since 1970 (UTC, no leap seconds) of a reception time text, as the
// readers write them: "dd.mm.yyyy hh:mm:ss.mmm" (KISS) or "yyyy-mm-dd
// hh:mm:ss" (SatNOGS). Empty for any other text or an impossible date, such
// as kUnformableTimeText: a time axis leaves such records out.
std::optional<double> EpochSecondsOfTimeText(const std::string& text);

inline constexpr std::size_t kTimeTextLength = 23;
inline constexpr const char* kUnformableTimeText = "--.--.---- --:--:--.---";
inline constexpr std::uint64_t kLastFormableMillis = 253402300799999ULL;

} // namespace zelvora
