/*
 * Fills a RecordView from a TelemetryState. Refresh takes its maximum from the STM32 count and
 * clamps the position into 1..maximum. It then turns each field of the STM32 and AVR records at
 * that same index into text with ValueText. MoveTo clamps the requested position before handing
 * over to Refresh.
 */
#include "record_view.h"

#include <algorithm>

#include "field_table.h"
#include "value_text.h"

namespace zelvora {

void RecordView::ClearValues() {
    for (std::string& text : valueTexts) text.clear();
}

bool RecordView::Refresh(const TelemetryState& state, char decimalSeparator) {
    // With no record to show the scroll bar keeps its position and maximum:
    // a position of 0 would hide every later load until the user scrolls.
    const int stmCount = state.Count(FrameKind::Stm);
    if (stmCount <= 0) return false;
    maximum = stmCount;
    position = std::clamp(position, 1, maximum);
    counterText = CounterText(position, maximum);

    const TelemetryRecord& stm = state.Record(FrameKind::Stm, position);
    // Records are paired by index: past the AVR count, Record gives start values, so the AVR
    // fields then show those.
    const TelemetryRecord& avr = state.Record(FrameKind::Avr, position);
    for (const FieldSpec& field : kFields) {
        const TelemetryRecord& record = field.source == FrameKind::Stm ? stm : avr;
        valueTexts[static_cast<std::size_t>(field.index)] =
            ValueText(field.format, record.values[static_cast<std::size_t>(field.index)], decimalSeparator);
    }
    rxTimeLabel = stm.rxTime;
    beaconLabel = avr.beaconText;
    return true;
}

bool RecordView::MoveTo(int n, const TelemetryState& state, char decimalSeparator) {
    const int stmCount = state.Count(FrameKind::Stm);
    // With no STM32 record, the old maximum bounds n, and Refresh then returns false with every
    // text left as it was. For example, n 7 with 5 records gives position 5.
    const int maximumAfterRefresh = stmCount > 0 ? stmCount : maximum;
    position = std::max(1, std::min(n, maximumAfterRefresh));
    return Refresh(state, decimalSeparator);
}

std::string CounterText(int position, int maximum) {
    return "#" + std::to_string(position) + " / " + std::to_string(maximum);
}

} // namespace zelvora
