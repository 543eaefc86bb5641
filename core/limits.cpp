/*
 * Reads a TOML limits file into per-field bounds, persistence and state words, then follows each
 * field's green, yellow or red state across a table's records. ParseLimits walks the document
 * through ReadField, ReadStates and CheckBoundOrder, which hand faults to a FileChecker keeping
 * only the earliest line's, so a file gives either a whole LimitSet or one message. LimitTracker
 * turns per-record judgements into state changes by persistence; LimitHistory feeds it, keeps
 * those changes per field for lookup by record and sums up which fields left green. A table's
 * records must come in order, with Reset when that table is emptied.
 */
#include "limits.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include <toml++/toml.h>

#include "value_text.h"

namespace zelvora {

std::string_view LimitStateName(LimitState state) {
    switch (state) {
    case LimitState::Green: return "green";
    case LimitState::Yellow: return "yellow";
    case LimitState::Red: return "red";
    }
    // Reached only for a value outside the enumerators; it gives an empty name.
    return {};
}

std::string_view CrossedBoundName(CrossedBound bound) {
    switch (bound) {
    case CrossedBound::None: return {};
    case CrossedBound::RedLow: return "red_low";
    case CrossedBound::YellowLow: return "yellow_low";
    case CrossedBound::YellowHigh: return "yellow_high";
    case CrossedBound::RedHigh: return "red_high";
    case CrossedBound::NotANumber: return "not a number";
    }
    return {};
}

// Checks run NaN, then red, then yellow, so a value beyond both a red and a yellow bound is red;
// strict comparisons keep a value equal to a bound inside. Example: yellowHigh 50, redHigh 60:
// value 60 is yellow, 60.5 red. NaN is red even with no bounds set.
LimitJudgement FieldLimits::Judge(double value) const {
    if (std::isnan(value)) return {LimitState::Red, CrossedBound::NotANumber};
    if (redLow && value < *redLow) return {LimitState::Red, CrossedBound::RedLow};
    if (redHigh && value > *redHigh) return {LimitState::Red, CrossedBound::RedHigh};
    if (yellowLow && value < *yellowLow) return {LimitState::Yellow, CrossedBound::YellowLow};
    if (yellowHigh && value > *yellowHigh) return {LimitState::Yellow, CrossedBound::YellowHigh};
    return {};
}

std::string_view FieldLimits::WordFor(double value) const {
    // Only finite whole numbers can name a code: 1.5, infinity or NaN give empty before any
    // lookup.
    if (stateWords.empty() || !std::isfinite(value) || value != std::trunc(value)) return {};
    // Codes are 64-bit; a value beyond them names none (and must not be cast).
    if (value < -9.2e18 || value > 9.2e18) return {};
    const auto found = stateWords.find(static_cast<std::int64_t>(value));
    return found == stateWords.end() ? std::string_view() : std::string_view(found->second);
}

const FieldLimits* LimitSet::Of(int fieldIndex) const {
    // An index outside the table, or a field the file did not name, gives nullptr.
    if (fieldIndex < 0 || fieldIndex >= kFieldCount) return nullptr;
    const auto& limits = fields_[static_cast<std::size_t>(fieldIndex)];
    return limits ? &*limits : nullptr;
}

bool LimitSet::Empty() const {
    return std::none_of(fields_.begin(), fields_.end(), [](const auto& limits) { return limits.has_value(); });
}

void LimitSet::Set(int fieldIndex, FieldLimits limits) {
    if (fieldIndex < 0 || fieldIndex >= kFieldCount) return;
    fields_[static_cast<std::size_t>(fieldIndex)] = std::move(limits);
}

// ---------------------------------------------------------------------------
// The limits file

namespace {

// A fault found while walking the document; the one on the earliest line is
// reported, so that the message does not depend on toml++'s key order.
struct Fault {
    int line;
    std::string text;
};

class FileChecker {
public:
    void Add(const toml::source_region& where, std::string text) {
        Add(static_cast<int>(where.begin.line), std::move(text));
    }
    void Add(int line, std::string text) {
        // Keeps only the earliest line's fault; on equal lines the one added first stays, as the
        // comparison is strict.
        if (!first_ || line < first_->line) first_ = Fault{line, std::move(text)};
    }
    const std::optional<Fault>& First() const { return first_; }

private:
    std::optional<Fault> first_;
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A UTF-8 text as ISO-8859-1 bytes; nullopt when a character lies beyond
// U+00FF. toml++ has already refused malformed UTF-8.
std::optional<std::string> Latin1OfUtf8(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            bytes.push_back(static_cast<char>(lead));
        } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[++i]);
            bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

// A state code as the file writes it: an optional "-" and decimal digits.
std::optional<std::int64_t> CodeOfKey(std::string_view key) {
    if (key.empty()) return std::nullopt;
    std::int64_t code = 0;
    const char* end = key.data() + key.size();
    // from_chars takes an optional minus but no plus or spaces, and reports a value beyond 64 bits
    // as an error, so "+1", " 1" and a 20-digit code are refused; "01" reads as 1.
    const auto [stop, error] = std::from_chars(key.data(), end, code);
    if (error != std::errc() || stop != end) return std::nullopt;
    return code;
}

struct BoundSetting {
    std::string_view name;
    std::optional<double> FieldLimits::*member;
};
// The index into this array is the order the bounds must keep; ReadField's line array and
// CheckBoundOrder's pairs use the same indices.
constexpr std::array<BoundSetting, 4> kBounds = {{
    {"red_low", &FieldLimits::redLow},
    {"yellow_low", &FieldLimits::yellowLow},
    {"yellow_high", &FieldLimits::yellowHigh},
    {"red_high", &FieldLimits::redHigh},
}};

void ReadStates(const toml::table& states, FieldLimits& limits, FileChecker& faults) {
    std::map<std::int64_t, int> codeLines; // where each code is written
    for (auto&& [key, node] : states) {
        const std::optional<std::int64_t> code = CodeOfKey(key.str());
        if (!code) {
            faults.Add(key.source(), "state code " + Quoted(key.str()) + " is not an integer");
            continue;
        }
        const auto* word = node.as_string();
        if (!word) {
            faults.Add(node.source(), "the word for state code " + std::string(key.str()) + " is not a string");
            continue;
        }
        std::optional<std::string> bytes = Latin1OfUtf8(word->get());
        if (!bytes) {
            faults.Add(node.source(), "the word for state code " + std::string(key.str()) +
                                          " has a character outside ISO-8859-1");
            continue;
        }
        // "1" and "01" are two keys to TOML and one code to us; the later
        // line is the one to mend.
        const int line = static_cast<int>(key.source().begin.line);
        // emplace keeps the first line stored for a code and, on a repeat, returns it; the later
        // line is taken by max because the table need not be walked in file order.
        const auto [earlier, first] = codeLines.emplace(*code, line);
        if (!first)
            faults.Add(std::max(line, earlier->second), "state code " + std::to_string(*code) + " is given twice");
        // A repeated code still overwrites the word, but its recorded fault makes ParseLimits
        // return no limits at all.
        limits.stateWords[*code] = std::move(*bytes);
    }
}

// The bounds present must lie in the order red_low <= yellow_low <=
// yellow_high <= red_high; any other order leaves no value green or makes a
// yellow band red, which is a slip of the pen, not a wish. The fault is on
// the later of the two lines, where the contradiction is written.
void CheckBoundOrder(const FieldLimits& limits, const std::array<int, 4>& lines, FileChecker& faults) {
    // The pairs the user most likely mixed up come first.
    constexpr std::array<std::pair<std::size_t, std::size_t>, 6> kPairs = {
        {{0, 1}, {2, 3}, {1, 2}, {0, 3}, {0, 2}, {1, 3}}};
    // Only the first pair found out of order is reported for a field. Example: red_low 10 with
    // yellow_low 5 fails pair {0, 1}, reported as red_low above yellow_low.
    for (const auto& [low, high] : kPairs) {
        const auto& lowValue = limits.*kBounds[low].member;
        const auto& highValue = limits.*kBounds[high].member;
        // A bound the file left out is skipped, so any subset of the four may be given; equal
        // bounds pass.
        if (!lowValue || !highValue || *lowValue <= *highValue) continue;
        faults.Add(std::max(lines[low], lines[high]),
                   std::string(kBounds[low].name) + " " + GeneralText(*lowValue, '.') + " is above " +
                       std::string(kBounds[high].name) + " " + GeneralText(*highValue, '.'));
        return;
    }
}

FieldLimits ReadField(std::string_view key, const toml::table& table, FileChecker& faults) {
    FieldLimits limits;
    // A zero entry belongs to a bound that was not set, and CheckBoundOrder skips such bounds.
    std::array<int, 4> boundLines{};
    // Cleared by any fault in this field's own settings; the order check then does not run, since
    // a refused bound stays unset and the field already has a message.
    bool sound = true;
    for (auto&& [setting, node] : table) {
        const std::string_view name = setting.str();
        const auto bound = std::find_if(kBounds.begin(), kBounds.end(),
                                        [&](const BoundSetting& b) { return b.name == name; });
        if (bound != kBounds.end()) {
            // value<double>() also converts TOML integers, so 5 and 5.0 both serve; TOML's nan is
            // refused just below, while inf is kept.
            const std::optional<double> value = node.is_number() ? node.value<double>() : std::nullopt;
            if (!value || std::isnan(*value)) {
                faults.Add(node.source(), std::string(key) + "." + std::string(name) + " is not a number");
                sound = false;
                continue;
            }
            limits.*(bound->member) = *value;
            boundLines[static_cast<std::size_t>(bound - kBounds.begin())] = static_cast<int>(node.source().begin.line);
        } else if (name == "persistence") {
            const auto* count = node.as_integer();
            // The upper limit keeps the count inside int for the cast below.
            if (!count || count->get() < 1 || count->get() > 1'000'000'000) {
                faults.Add(node.source(), std::string(key) + ".persistence must be a whole number of records, 1 or more");
                sound = false;
                continue;
            }
            limits.persistence = static_cast<int>(count->get());
        } else if (name == "states") {
            const auto* states = node.as_table();
            if (!states) {
                faults.Add(node.source(), std::string(key) + ".states must be a table of codes and words");
                sound = false;
                continue;
            }
            // Faults in the states go straight to the checker and leave sound set, so the bound
            // order is still checked.
            ReadStates(*states, limits, faults);
        } else {
            faults.Add(setting.source(), "unknown setting " + Quoted(name) + " for " + std::string(key) +
                                             " (red_low, yellow_low, yellow_high, red_high, persistence, states)");
            sound = false;
        }
    }
    if (sound) CheckBoundOrder(limits, boundLines, faults);
    return limits;
}

} // namespace

LimitsRead ParseLimits(std::string_view text, std::string_view fileName) {
    // Builds the one-message result; limits stays empty, which is how callers tell a failure.
    const auto failure = [&](long long line, std::string_view message) {
        LimitsRead read;
        read.error = std::string(fileName) + ":" + std::to_string(line) + ": " + std::string(message);
        return read;
    };
    toml::table document;
    try {
        // toml++ reports a syntax error by throwing parse_error; its source line becomes the
        // message's line.
        document = toml::parse(text, fileName);
    } catch (const toml::parse_error& error) {
        return failure(error.source().begin.line, error.description());
    }
    FileChecker faults;
    LimitSet limits;
    // Every key is checked even after a fault, so the earliest-line rule chooses among all faults
    // of the file.
    for (auto&& [key, node] : document) {
        const FieldSpec* field = FieldByKey(key.str());
        if (!field) {
            faults.Add(key.source(), "unknown field key " + Quoted(key.str()) + " (zelvora-decode --list-fields)");
            continue;
        }
        const auto* table = node.as_table();
        if (!table) {
            faults.Add(key.source(), std::string(key.str()) + " must be a table ([" + std::string(key.str()) + "])");
            continue;
        }
        // Limits are set even when ReadField found faults; the whole set is dropped below if any
        // fault was recorded.
        limits.Set(field->index, ReadField(key.str(), *table, faults));
    }
    if (const auto& fault = faults.First()) return failure(fault->line, fault->text);
    LimitsRead read;
    read.limits = std::move(limits);
    return read;
}

LimitsRead ReadLimitsFile(const std::string& path) {
    // C stdio: a directory or a read error ends the text without an exception.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // errno is taken right after fopen, before another call can change it.
    int failure = file ? 0 : errno;
    std::string text;
    if (file) {
        char chunk[65536];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
        // Where a read error leaves errno at 0, EIO is used so strerror still gives a reason.
        if (std::ferror(file)) failure = errno ? errno : EIO;
        std::fclose(file);
    }
    if (failure != 0) {
        LimitsRead read;
        read.error = path + ": cannot be read: " + std::strerror(failure);
        return read;
    }
    // The whole file is held in memory before parsing; the path serves as the file name in
    // messages.
    return ParseLimits(text, path);
}

// ---------------------------------------------------------------------------
// States over records

namespace {

// The first and last index of the fields a record of the kind owns: the
// field table lists each frame's fields together.
std::pair<int, int> FieldRangeOf(FrameKind kind) {
    // Built once, on the first call: each kind's smallest and largest field index. Starting at
    // {kFieldCount, -1} leaves first above last for a kind with no fields, so loops over its range
    // do nothing. Every source other than Stm counts as the second kind.
    static const std::array<std::pair<int, int>, 2> ranges = [] {
        std::array<std::pair<int, int>, 2> found{{{kFieldCount, -1}, {kFieldCount, -1}}};
        for (const FieldSpec& field : kFields) {
            auto& [first, last] = found[field.source == FrameKind::Stm ? 0 : 1];
            first = std::min(first, field.index);
            last = std::max(last, field.index);
        }
        return found;
    }();
    return ranges[kind == FrameKind::Stm ? 0 : 1];
}

} // namespace

LimitTracker::LimitTracker(const LimitSet& limits) : limits_(limits) {}

void LimitTracker::Feed(FrameKind kind, int record, const std::array<double, kFieldCount>& values,
                        std::vector<LimitTransition>& changes) {
    const auto [first, last] = FieldRangeOf(kind);
    for (int field = first; field <= last; ++field) {
        const FieldLimits* limits = limits_.Of(field);
        // A field with only state words, or no limits, is never judged and stays green.
        if (!limits || !limits->HasBounds()) continue;
        const double value = values[static_cast<std::size_t>(field)];
        const LimitState state = limits->Judge(value).state;
        FieldRun& run = runs_[static_cast<std::size_t>(field)];
        // Back in the current state: any run toward another state is abandoned, so persistence
        // counts only unbroken runs.
        if (state == run.current) {
            run.runLength = 0;
            run.candidate = state;
            continue;
        }
        // The same candidate lengthens the run; a different state that is not current restarts it
        // at 1.
        if (state == run.candidate && run.runLength > 0) {
            ++run.runLength;
        } else {
            run.candidate = state;
            run.runLength = 1;
        }
        // Example, persistence 3, current green, judged yellow, yellow, red, red, red: the run
        // goes 1, 2, then restarts 1, 2, 3, and green to red is dated by the fifth record, with
        // its value. With persistence 1 each new state is taken at once.
        if (run.runLength >= limits->persistence) {
            changes.push_back(LimitTransition{kind, record, field, run.current, state, value});
            run.current = state;
            run.runLength = 0;
        }
    }
}

LimitState LimitTracker::Current(int field) const {
    // An index outside the table reads as green.
    if (field < 0 || field >= kFieldCount) return LimitState::Green;
    return runs_[static_cast<std::size_t>(field)].current;
}

void LimitTracker::Reset(FrameKind kind) {
    const auto [first, last] = FieldRangeOf(kind);
    for (int field = first; field <= last; ++field) runs_[static_cast<std::size_t>(field)] = FieldRun{};
}

LimitHistory::LimitHistory(const LimitSet& limits) : tracker_(limits) {}

void LimitHistory::Feed(FrameKind kind, int record, const std::array<double, kFieldCount>& values) {
    // Marks where this record's new changes begin, so only those are copied into byField_.
    const std::size_t before = changes_.size();
    tracker_.Feed(kind, record, values, changes_);
    for (std::size_t i = before; i < changes_.size(); ++i)
        byField_[static_cast<std::size_t>(changes_[i].field)].push_back(FieldChange{record, changes_[i].to});
    const auto [first, last] = FieldRangeOf(kind);
    for (int field = first; field <= last; ++field) {
        const LimitState state = tracker_.Current(field);
        // Records are counted by the state after persistence, not by each value's own judgement.
        if (state == LimitState::Green) continue;
        FieldLimitSummary& summary = summaries_[static_cast<std::size_t>(field)];
        summary.field = field;
        // std::max relies on the declared order Green < Yellow < Red.
        summary.worst = std::max(summary.worst, state);
        // The post-increment tests the old count, so firstRecord is set only on the field's first
        // non-green record.
        if (summary.recordsOut++ == 0) summary.firstRecord = record;
        summary.lastRecord = record;
    }
}

void LimitHistory::Reset(FrameKind kind) {
    tracker_.Reset(kind);
    // The other table's changes stay, in their order.
    std::erase_if(changes_, [kind](const LimitTransition& change) { return change.kind == kind; });
    const auto [first, last] = FieldRangeOf(kind);
    for (int field = first; field <= last; ++field) {
        byField_[static_cast<std::size_t>(field)].clear();
        summaries_[static_cast<std::size_t>(field)] = FieldLimitSummary{};
    }
}

LimitState LimitHistory::StateAt(int field, int record) const {
    if (field < 0 || field >= kFieldCount) return LimitState::Green;
    const std::vector<FieldChange>& changes = byField_[static_cast<std::size_t>(field)];
    // The last change dated at or before the record.
    const auto after = std::upper_bound(changes.begin(), changes.end(), record,
                                        [](int r, const FieldChange& change) { return r < change.record; });
    // upper_bound finds the first change after the record; the one before it is in force. Example:
    // changes at record 4 (yellow) and 9 (green): record 8 gives yellow, record 3 green, record 9
    // green.
    return after == changes.begin() ? LimitState::Green : std::prev(after)->state;
}

std::vector<FieldLimitSummary> LimitHistory::Summary() const {
    std::vector<FieldLimitSummary> fields;
    for (const FieldLimitSummary& summary : summaries_)
        if (summary.worst != LimitState::Green) fields.push_back(summary);
    return fields;
}

} // namespace zelvora
