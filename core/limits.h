// A field's normal range, written once by the team in a limits file, and the
// state each value is in by it: green inside, yellow outside the warning
// bounds, red outside the alarm bounds. A field may also name the codes it
// holds ("1 Beacon"). Keys are the field table's keys.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field_table.h"
#include "frame_kind.h"

namespace zelvora {

enum class LimitState : std::uint8_t { Green, Yellow, Red };

// "green", "yellow", "red": the words the report and messages use.
std::string_view LimitStateName(LimitState state);

// The bound a value crossed, for tool tips and reports.
enum class CrossedBound : std::uint8_t { None, RedLow, YellowLow, YellowHigh, RedHigh, NotANumber };

// "red_low", "yellow_low", "yellow_high", "red_high" (the file's names),
// "not a number"; empty for None.
std::string_view CrossedBoundName(CrossedBound bound);

struct LimitJudgement {
    LimitState state = LimitState::Green;
    CrossedBound bound = CrossedBound::None;
};

struct FieldLimits {
    std::optional<double> redLow, yellowLow, yellowHigh, redHigh;
    int persistence = 1; // records in a row before a new state is taken
    std::map<std::int64_t, std::string> stateWords; // code -> word (ISO-8859-1 bytes)

    bool HasBounds() const { return redLow || yellowLow || yellowHigh || redHigh; }
    // The state of one value on its own: comparisons are strict, NaN is red.
    LimitJudgement Judge(double value) const;
    // The word for a value that is exactly an integer code the file names;
    // empty otherwise.
    std::string_view WordFor(double value) const;
};

// The limits of all fields, as one file gives them; a field the file does not
// name has none (always green, no words).
class LimitSet {
public:
    const FieldLimits* Of(int fieldIndex) const;
    bool Empty() const;
    void Set(int fieldIndex, FieldLimits limits);

private:
    std::array<std::optional<FieldLimits>, kFieldCount> fields_;
};

// A limits file read, or the one message that says what is wrong with it:
// "FILE:LINE: text" (the line where the fault is; TOML syntax errors too;
// of several faults the earliest line's). Refused: a key no field has,
// a setting other than the four bounds, persistence and states, a bound that
// is not a number, bounds out of the order red_low <= yellow_low <=
// yellow_high <= red_high, a persistence that is not a whole number from 1,
// a state code that is not an integer or is given twice, a word that is not
// a string or holds a character beyond ISO-8859-1 (words are kept as
// ISO-8859-1 bytes, as every text of the program). A file that cannot be read
// gives "FILE: cannot be read: reason".
struct LimitsRead {
    std::optional<LimitSet> limits;
    std::string error; // empty when limits holds a value
};
LimitsRead ParseLimits(std::string_view text, std::string_view fileName);
LimitsRead ReadLimitsFile(const std::string& path);

// One state change of one field, dated by the record that completed the run.
struct LimitTransition {
    FrameKind kind;
    int record;     // 1-based record number in its table
    int field;      // field index
    LimitState from;
    LimitState to;
    double value;   // the completing record's value
};

// Follows each field's state through one table's records in order, with the
// field's persistence: a field starts green and takes a new state after
// `persistence` consecutive records judged in it. A field without bounds
// stays green.
class LimitTracker {
public:
    explicit LimitTracker(const LimitSet& limits);
    // Judges the fields of record `record` of table `kind` (the record's own
    // fields only: 0..30 for STM32, 31..44 for AVR) and appends the changes
    // it completes to `changes`.
    void Feed(FrameKind kind, int record, const std::array<double, kFieldCount>& values,
              std::vector<LimitTransition>& changes);
    LimitState Current(int field) const;
    // Every field back to green with no run counted (a table emptied).
    void Reset(FrameKind kind);

private:
    struct FieldRun {
        LimitState current = LimitState::Green;
        LimitState candidate = LimitState::Green;
        int runLength = 0;
    };
    LimitSet limits_; // a copy: the caller may load other limits meanwhile
    std::array<FieldRun, kFieldCount> runs_{};
};

// What left green in one field, over the records fed so far.
struct FieldLimitSummary {
    int field = -1;
    LimitState worst = LimitState::Green;
    int recordsOut = 0;   // records fed while the field's state was not green
    int firstRecord = 0;  // first such record (1-based, in the field's table)
    int lastRecord = 0;   // last such record
};

// The states of every field over both tables: the tracker's changes kept per
// field, so the state at any record is a search, not a stored byte a value.
// The window's boxes, its Limits tab and the command line's summary read it.
class LimitHistory {
public:
    explicit LimitHistory(const LimitSet& limits);
    // Records must come in table order; a table emptied starts over with Reset,
    // which also drops that table's changes and summaries.
    void Feed(FrameKind kind, int record, const std::array<double, kFieldCount>& values);
    void Reset(FrameKind kind);

    // The field's state as of record `record` of its table (green before any change).
    LimitState StateAt(int field, int record) const;
    // Every change so far, in the order fed; within a record in field order.
    const std::vector<LimitTransition>& Changes() const { return changes_; }
    // Fields whose state left green, in field order.
    std::vector<FieldLimitSummary> Summary() const;

private:
    struct FieldChange {
        int record;
        LimitState state;
    };
    LimitTracker tracker_;
    std::vector<LimitTransition> changes_;
    // Each field's changes in record order, for StateAt's search.
    std::array<std::vector<FieldChange>, kFieldCount> byField_;
    std::array<FieldLimitSummary, kFieldCount> summaries_{};
};

} // namespace zelvora
