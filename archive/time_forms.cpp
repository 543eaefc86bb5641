/*
 * Converts reception times between texts and milliseconds since 1970 UTC. StoreTime reads a text
 * with the readers' parser and sets a form only when writing the millis back in that form gives
 * the very same text, so the millis can stand for the text. ParseRangeBound turns a date or a
 * date-time bound into millis.
 */
#include "archive/time_forms.h"

#include <cmath>

#include "core/time_text.h"

namespace zelvora::archive {
namespace {

constexpr std::int64_t kMillisPerDay = 86400000;

// Instant of a text the readers' parser reads; nullopt when it cannot.
std::optional<std::int64_t> MillisOfText(std::string_view text) {
    const std::optional<double> seconds = EpochSecondsOfTimeText(std::string(text));
    if (!seconds) return std::nullopt;
    // Rounds to the nearest millisecond: 12.3456 s becomes 12345.6, then 12346.
    return static_cast<std::int64_t>(std::llround(*seconds * 1000.0));
}

void TwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

} // namespace

std::string TimeTextOf(std::int64_t millis, TimeForm form) {
    if (form == TimeForm::Kiss) return TimeTextFromMillis(static_cast<std::uint64_t>(millis));
    // Floor division: SatNOGS texts may lie before 1970.
    std::int64_t days = millis / kMillisPerDay;
    // Without this step, -1 ms would give days 0 and a negative ofDay. With it, days becomes -1
    // and ofDay 86399999, which prints as 23:59:59 of the day before day 0.
    if (millis % kMillisPerDay < 0) --days;
    const std::int64_t ofDay = millis - days * kMillisPerDay;
    const CivilDate date = CivilFromDays(days);
    const int seconds = static_cast<int>(ofDay / 1000);
    std::string text;
    text.reserve(19);
    // The year is written as two two-digit halves, so a year such as 1987 is written as 19 and 87.
    TwoDigits(text, date.year / 100);
    TwoDigits(text, date.year % 100);
    text += '-';
    TwoDigits(text, date.month);
    text += '-';
    TwoDigits(text, date.day);
    text += ' ';
    TwoDigits(text, seconds / 3600);
    text += ':';
    TwoDigits(text, seconds / 60 % 60);
    text += ':';
    TwoDigits(text, seconds % 60);
    return text;
}

StoredTime StoreTime(std::string_view text) {
    StoredTime stored;
    const std::optional<std::int64_t> millis = MillisOfText(text);
    if (!millis) return stored;
    stored.millis = *millis;
    // The two forms differ in length; only a text they give back is not kept.
    const TimeForm form = text.size() == kTimeTextLength ? TimeForm::Kiss : TimeForm::Satnogs;
    if (form == TimeForm::Kiss) {
        char kissText[kTimeTextLength];
        // A negative instant cannot be written in the KISS form, so such a text gets no form.
        if (*millis >= 0 && WriteTimeText(static_cast<std::uint64_t>(*millis), kissText) &&
            std::string_view(kissText, kTimeTextLength) == text)
            stored.form = form;
    } else if (TimeTextOf(*millis, form) == text) {
        stored.form = form;
    }
    return stored;
}

std::optional<std::int64_t> ParseRangeBound(std::string_view text) {
    std::string asTimeText;
    // A bare 10-character date gets midnight appended; a 19-character bound has its 'T' at index
    // 10 replaced by a space.
    if (text.size() == 10) {
        asTimeText = std::string(text) + " 00:00:00";
    } else if (text.size() == 19 && text[10] == 'T') {
        asTimeText = std::string(text);
        asTimeText[10] = ' ';
    } else {
        return std::nullopt;
    }
    // Only the SatNOGS form is 19 characters long.
    return MillisOfText(asTimeText);
}

} // namespace zelvora::archive
