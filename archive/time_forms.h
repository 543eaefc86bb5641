// Reception times as the archive keeps them: the instant in milliseconds
// (what orders the records and selects a range) and the form of the text the
// source gave, from which the very same text is written again. A text that
// the instant and its form do not give back (one that cannot be read as a
// time, say) is kept as it came.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::archive {

// The instant of a text that cannot be read as a time: before every other,
// and never inside a range that has a start.
inline constexpr std::int64_t kUnreadableMillis = std::numeric_limits<std::int64_t>::min();

enum class TimeForm : std::int64_t {
    Kiss = 0,    // "dd.mm.yyyy hh:mm:ss.mmm", a KISS time stamp's text
    Satnogs = 1, // "yyyy-mm-dd hh:mm:ss", a SatNOGS line's
    Kept = 2,    // any other text, kept as it came
};

struct StoredTime {
    std::int64_t millis = kUnreadableMillis;
    TimeForm form = TimeForm::Kept;
};

// How a reception time text is kept: Kept unless its form and instant give it back byte for byte.
StoredTime StoreTime(std::string_view text);

// The text of a stored time of form Kiss or Satnogs.
std::string TimeTextOf(std::int64_t millis, TimeForm form);

// A range bound: "YYYY-MM-DD" (midnight) or "YYYY-MM-DDTHH:MM:SS", UTC, as
// milliseconds since 1970; nullopt for anything else or an impossible date.
std::optional<std::int64_t> ParseRangeBound(std::string_view text);

} // namespace zelvora::archive
