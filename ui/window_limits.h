// The limits the window judges by and each field's states over the records
// the window has taken. The tables are read only when the window may read
// them (a file's end, a live batch, the end of a load); what was added since
// the last look is fed then, and a table emptied since is judged anew.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/limits.h"
#include "core/telemetry_state.h"

namespace zelvora {

class WindowLimits {
public:
    WindowLimits();
    ~WindowLimits();

    bool Loaded() const { return held_ != nullptr; }
    // The file the limits were read from; empty when none are loaded.
    const std::string& Path() const { return path_; }
    // Takes the limits read from `path`; every record is judged again at
    // the next CatchUp.
    void Replace(LimitSet limits, std::string path);
    void Clear();

    // Feeds the records added to either table since the last call, in table
    // order; a table emptied since (its revision changed) starts over.
    // Nothing is read without limits.
    void CatchUp(const TelemetryState& state);

    // The field's limits; nullptr for a field without any or when none are loaded.
    const FieldLimits* Of(int field) const;
    // Green for a field without limits, or for a record not fed yet.
    LimitState StateAt(int field, int record) const;
    // The fields that left green over the records fed, in field order.
    std::vector<FieldLimitSummary> Summary() const;
    // Records of the kind's table fed so far.
    int Fed(FrameKind kind) const { return fed_[Index(kind)].count; }

private:
    static std::size_t Index(FrameKind kind) { return kind == FrameKind::Stm ? 0 : 1; }

    // The history keeps a reference to the set: the two live and go together.
    struct Held {
        explicit Held(LimitSet set) : limits(std::move(set)), history(limits) {}
        LimitSet limits;
        LimitHistory history;
    };
    struct FedCount {
        std::uint64_t revision = 0;
        int count = 0;
    };
    std::unique_ptr<Held> held_;
    std::string path_;
    std::array<FedCount, 2> fed_{};
};

// The line that the value box's tool tip gives a field with bounds: its state
// at the record shown and the bound the value crossed, as "red: above
// red_high 4.3" or "green: within limits". Where persistence holds a state
// the value alone would not give, both are told: "red (held, persistence 3);
// this value yellow: above yellow_high 4.2". Empty for a field without bounds.
std::string LimitNote(const FieldLimits& limits, LimitState held, double value, char decimalSeparator);

} // namespace zelvora
