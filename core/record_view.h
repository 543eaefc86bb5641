// What the record view shows: the position of the scroll bar, the 45 value
// texts, the beacon label, the reception time label and the counter. The
// window mirrors it into its widgets; the command-line decoder uses it for the
// report, so both show the same texts.
#pragma once

#include <array>
#include <string>

#include "telemetry_state.h"

namespace zelvora {

struct RecordView {
    int position = 1; // never below 1
    int maximum = 1;
    std::array<std::string, kFieldCount> valueTexts;
    std::string beaconLabel;
    std::string rxTimeLabel;
    std::string counterText;

    // An open command empties the 45 value boxes.
    void ClearValues();
    // The scroll bar's Change: the maximum becomes stmCount (the position moves
    // down to it when beyond), then record [position] is shown. With no record
    // at the position (stmCount 0) nothing changes and false is returned.
    bool Refresh(const TelemetryState& state, char decimalSeparator);
    // Moves the scroll bar to n (clamped to 1..maximum), then refreshes.
    bool MoveTo(int n, const TelemetryState& state, char decimalSeparator);
};

// The counter text "#n / max".
std::string CounterText(int position, int maximum);

} // namespace zelvora
