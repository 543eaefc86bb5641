/*
 * Converts between milliseconds since 1970 and reception time texts. The writers form the
 * 23-character KISS pattern "dd.mm.yyyy hh:mm:ss.mmm" by era arithmetic, and put
 * kUnformableTimeText in place of any instant past kLastFormableMillis. TimeTextCache keeps the
 * date and the minute prefix of its last call, so a run of nearby stamps rewrites only the seconds
 * and milliseconds. EpochSecondsOfTimeText reads that pattern, or the SatNOGS "yyyy-mm-dd
 * hh:mm:ss", back into seconds. MillisFromBigEndian turns a stamp's bytes into a number.
 */
#include "time_text.h"

#include <bit>
#include <cstring>

namespace zelvora {

namespace {

constexpr std::uint64_t kSecondsPerDay = 86400;
constexpr std::uint64_t kLastFormableSecond = kLastFormableMillis / 1000;

void TwoDigits(char* out, unsigned value) {
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

} // namespace

// Era arithmetic: 400-year eras of 146097 days, years starting in March.
CivilDate CivilFromDays(std::int64_t z) {
    // Shifts day 0 to 0000-03-01 so that a leap day ends each year, and the era division rounds
    // down for negative days. For example, z 0 becomes 719468: era 4, doe 135080, yoe 369, doy
    // 306, mp 10, so day 1, month 1 and year 369 + 1600 + 1 = 1970.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

namespace {

// "dd.mm.yyyy " for a day number that forms a date.
void WriteDatePart(std::uint64_t day, char* out) {
    const CivilDate date = CivilFromDays(static_cast<std::int64_t>(day));
    TwoDigits(out, static_cast<unsigned>(date.day));
    out[2] = '.';
    TwoDigits(out + 3, static_cast<unsigned>(date.month));
    out[5] = '.';
    // TwoDigits keeps only the last two digits of its value, so the year goes out as two pairs:
    // 2024 as "20" and "24".
    TwoDigits(out + 6, static_cast<unsigned>(date.year / 100));
    TwoDigits(out + 8, static_cast<unsigned>(date.year % 100));
    out[10] = ' ';
}

// "hh:mm:ss.mmm" from the milliseconds within the day.
void WriteTimePart(std::uint64_t millisOfDay, char* out) {
    // For example, 45296789 gives ms 789 and s 45296, which is 12 hours, 34 minutes and 56
    // seconds: "12:34:56.789". The first millisecond digit is written alone, the other two by
    // TwoDigits.
    const unsigned ms = static_cast<unsigned>(millisOfDay % 1000);
    const unsigned s = static_cast<unsigned>(millisOfDay / 1000);
    TwoDigits(out, s / 3600);
    out[2] = ':';
    TwoDigits(out + 3, s / 60 % 60);
    out[5] = ':';
    TwoDigits(out + 6, s % 60);
    out[8] = '.';
    out[9] = static_cast<char>('0' + ms / 100);
    TwoDigits(out + 10, ms % 100);
}

std::uint64_t ByteSwap64(std::uint64_t value) {
    // Swaps neighbouring bytes, then 16-bit halves, then the two 32-bit halves, which reverses all
    // eight bytes.
    value = (value & 0x00FF00FF00FF00FFULL) << 8 | (value >> 8 & 0x00FF00FF00FF00FFULL);
    value = (value & 0x0000FFFF0000FFFFULL) << 16 | (value >> 16 & 0x0000FFFF0000FFFFULL);
    return value << 32 | value >> 32;
}

} // namespace

std::optional<CalendarTime> EpochSecondsToDate(std::uint64_t seconds) {
    if (seconds > kLastFormableSecond) return std::nullopt;
    const CivilDate date = CivilFromDays(static_cast<std::int64_t>(seconds / kSecondsPerDay));
    const int secondOfDay = static_cast<int>(seconds % kSecondsPerDay);
    return CalendarTime{date.year, date.month, date.day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
}

bool WriteTimeText(std::uint64_t millis, char* out) {
    if (millis > kLastFormableMillis) {
        std::memcpy(out, kUnformableTimeText, kTimeTextLength);
        return false;
    }
    const std::uint64_t millisPerDay = kSecondsPerDay * 1000;
    WriteDatePart(millis / millisPerDay, out);
    WriteTimePart(millis % millisPerDay, out + 11);
    return true;
}

std::string TimeTextFromMillis(std::uint64_t millis) {
    std::string text(kTimeTextLength, ' ');
    WriteTimeText(millis, text.data());
    return text;
}

std::optional<std::uint64_t> MillisFromBigEndian(const std::uint8_t* bytes, std::size_t count) {
    if (count == sizeof(std::uint64_t)) { // the stamp as ground-station software writes it
        std::uint64_t value;
        std::memcpy(&value, bytes, sizeof value);
        // The eight bytes as they lie in memory are big-endian, so on a little-endian host they
        // are reversed.
        if constexpr (std::endian::native == std::endian::little) value = ByteSwap64(value);
        return value;
    }
    // For other lengths, leading zero bytes are skipped and at most eight significant bytes are
    // accepted. For example, 00 00 01 02 gives 258, and no bytes at all give 0.
    std::size_t i = 0;
    while (i < count && bytes[i] == 0) ++i;
    if (count - i > sizeof(std::uint64_t)) return std::nullopt;
    std::uint64_t value = 0;
    for (; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

bool TimeTextCache::Write(std::uint64_t millis, char* out) {
    // Instants past the last formable one go straight to WriteTimeText, and both caches stay as
    // they are.
    if (millis > kLastFormableMillis) return WriteTimeText(millis, out);
    constexpr std::uint64_t kMillisPerMinute = 60000;
    const std::uint64_t minute = millis / kMillisPerMinute;
    if (minute != minute_) {
        constexpr std::uint64_t kMinutesPerDay = 1440;
        const std::uint64_t day = minute / kMinutesPerDay;
        if (day != day_) {
            WriteDatePart(day, date_);
            day_ = day;
        }
        // The prefix "dd.mm.yyyy hh:mm:" is built once per minute from the cached date, and the
        // date is rebuilt only when the day changes.
        std::memcpy(minuteText_, date_, sizeof date_);
        const unsigned minuteOfDay = static_cast<unsigned>(minute % kMinutesPerDay);
        TwoDigits(minuteText_ + 11, minuteOfDay / 60);
        minuteText_[13] = ':';
        TwoDigits(minuteText_ + 14, minuteOfDay % 60);
        minuteText_[16] = ':';
        minute_ = minute;
    }
    std::memcpy(out, minuteText_, kMinuteTextLength);
    // This is below 60000, so the seconds take two digits. For example, 12345 within the minute
    // writes "12.345" after the prefix.
    const unsigned millisOfMinute = static_cast<unsigned>(millis - minute * kMillisPerMinute);
    const unsigned ms = millisOfMinute % 1000;
    TwoDigits(out + kMinuteTextLength, millisOfMinute / 1000);
    out[kMinuteTextLength + 2] = '.';
    out[kMinuteTextLength + 3] = static_cast<char>('0' + ms / 100);
    TwoDigits(out + kMinuteTextLength + 4, ms % 100);
    return true;
}

namespace {

// Digits text[at..at+count) as a number; -1 when any is not a digit.
int DigitsAt(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days since 1970-01-01 of a proleptic Gregorian date (civil-from-days inverted).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // January and February count as the last months of the year before, as in CivilFromDays. For
    // example, 1970-01-01 gives era 4 and dayOfEra 135080, and so day 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = static_cast<int>(year - era * 400);
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

std::optional<double> EpochSecondsOfTimeText(const std::string& text) {
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, millis = 0;
    // The KISS form is chosen by its length and separators, the SatNOGS form by length 19. The
    // SatNOGS form has no milliseconds and keeps millis at 0.
    if (text.size() == kTimeTextLength && text[2] == '.' && text[5] == '.' && text[10] == ' ' && text[13] == ':' &&
        text[16] == ':' && text[19] == '.') {
        day = DigitsAt(text, 0, 2);
        month = DigitsAt(text, 3, 2);
        year = DigitsAt(text, 6, 4);
        hour = DigitsAt(text, 11, 2);
        minute = DigitsAt(text, 14, 2);
        second = DigitsAt(text, 17, 2);
        millis = DigitsAt(text, 20, 3);
    } else if (text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':' &&
               text[16] == ':') {
        year = DigitsAt(text, 0, 4);
        month = DigitsAt(text, 5, 2);
        day = DigitsAt(text, 8, 2);
        hour = DigitsAt(text, 11, 2);
        minute = DigitsAt(text, 14, 2);
        second = DigitsAt(text, 17, 2);
    } else {
        return std::nullopt;
    }
    // A non-digit makes its field -1, which each lower bound rejects. Seconds stop at 59, since no
    // leap second is read.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millis < 0)
        return std::nullopt;
    // This is checked only after the month is known to be 1..12, because DaysInMonth indexes its
    // table by month. 29.02.2023 is rejected and 29.02.2024 is kept.
    if (day > DaysInMonth(year, month)) return std::nullopt;
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // The result is the whole seconds plus the milliseconds in thousandths, the same sum
    // ReceptionTime::Seconds reproduces. For example, "01.01.1970 00:00:01.500" gives 1.5.
    return static_cast<double>(seconds) + millis / 1000.0;
}

} // namespace zelvora
