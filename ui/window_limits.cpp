/*
 * Holds a loaded limit set together with its history and feeds that history the records of the Stm
 * and Avr tables a little at a time. For each table, CatchUp remembers the revision it saw and how
 * many records it has fed, then feeds only the newer records in order. A table whose revision
 * changed or whose count fell starts over. StateAt answers green for anything not yet fed.
 * LimitNote words one value's state for a tool tip.
 */
#include "window_limits.h"

#include "core/value_text.h"

namespace zelvora {

WindowLimits::WindowLimits() = default;
WindowLimits::~WindowLimits() = default;

void WindowLimits::Replace(LimitSet limits, std::string path) {
    held_ = std::make_unique<Held>(std::move(limits));
    path_ = std::move(path);
    // Zeroed fed counts make the next CatchUp feed every record of both tables, from 1, into the
    // fresh history.
    fed_ = {};
}

void WindowLimits::Clear() {
    held_.reset();
    path_.clear();
    fed_ = {};
}

void WindowLimits::CatchUp(const TelemetryState& state) {
    if (!held_) return;
    // Both tables are caught up on each call, each with its own revision and count.
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        FedCount& fed = fed_[Index(kind)];
        const RecordTable& table = state.Table(kind);
        // A table emptied since (an open command, a live session's start):
        // its old records' states belong to another run.
        if (table.Revision() != fed.revision || table.Count() < fed.count) {
            held_->history.Reset(kind);
            fed = {table.Revision(), 0};
        }
        const auto records = table.Records();
        // Record numbers start at 1 while the vector is 0-based. With 3 records fed and a table of
        // 5, n runs 4 and 5 and reads records[3] and records[4].
        for (int n = fed.count + 1; n <= table.Count(); ++n)
            held_->history.Feed(kind, n, records[static_cast<std::size_t>(n - 1)].values);
        fed.count = table.Count();
    }
}

const FieldLimits* WindowLimits::Of(int field) const { return held_ ? held_->limits.Of(field) : nullptr; }

LimitState WindowLimits::StateAt(int field, int record) const {
    // Any bad field, record 0 or below, or missing limits gives Green without asking the history.
    if (!held_ || field < 0 || field >= kFieldCount || record < 1) return LimitState::Green;
    // A record beyond the count fed for the field's source table is Green. With 10 Stm records
    // fed, record 11 of an Stm field is Green until the next CatchUp.
    if (record > fed_[Index(kFields[static_cast<std::size_t>(field)].source)].count) return LimitState::Green;
    return held_->history.StateAt(field, record);
}

std::vector<FieldLimitSummary> WindowLimits::Summary() const {
    return held_ ? held_->history.Summary() : std::vector<FieldLimitSummary>{};
}

namespace {

std::string BoundText(const FieldLimits& limits, CrossedBound bound, char decimalSeparator) {
    const auto valueOf = [&]() -> std::optional<double> {
        switch (bound) {
        case CrossedBound::RedLow: return limits.redLow;
        case CrossedBound::YellowLow: return limits.yellowLow;
        case CrossedBound::YellowHigh: return limits.yellowHigh;
        case CrossedBound::RedHigh: return limits.redHigh;
        default: return std::nullopt;
        }
    };
    const std::optional<double> at = valueOf();
    if (!at) return std::string(CrossedBoundName(bound)); // "not a number"
    // Only the two low bounds read "below"; the high ones read "above", followed by the bound's
    // name and its value in the caller's decimal separator.
    const bool low = bound == CrossedBound::RedLow || bound == CrossedBound::YellowLow;
    return std::string(low ? "below " : "above ") + std::string(CrossedBoundName(bound)) + " " +
           GeneralText(*at, decimalSeparator);
}

} // namespace

std::string LimitNote(const FieldLimits& limits, LimitState held, double value, char decimalSeparator) {
    // A field without bounds gets an empty note.
    if (!limits.HasBounds()) return {};
    const LimitJudgement judged = limits.Judge(value);
    // Green names no bound. Otherwise the bound that Judge reports is worded by BoundText.
    const std::string crossed =
        judged.state == LimitState::Green ? std::string("within limits") : BoundText(limits, judged.bound, decimalSeparator);
    if (judged.state == held) return std::string(LimitStateName(held)) + ": " + crossed;
    return std::string(LimitStateName(held)) + " (held, persistence " + std::to_string(limits.persistence) +
           "); this value " + std::string(LimitStateName(judged.state)) + ": " + crossed;
}

} // namespace zelvora
