#include "export/avr_csv_export.h"

#include "core/field_table.h"
#include "core/value_text.h"

namespace zelvora {
namespace {

// Room for one line: the time text, then 14 values of up to ~24 characters.
constexpr std::size_t kLineEstimate = 24 + 14 * 16;

} // namespace

std::string AvrCsvExportBytes(const TelemetryState& state, char decimalSeparator) {
    const int count = state.avrCount;
    std::string out;
    out.reserve(kLineEstimate * (static_cast<std::size_t>(count > 0 ? count : 0) + 1));

    out += "time;";
    for (const FieldSpec& field : kFields) {
        if (field.source != FrameKind::Avr) continue;
        out += field.caption;
        out += ';';
    }
    out += "\r\n";

    for (int i = 1; i <= count; ++i) {
        const TelemetryRecord& avr = state.Record(FrameKind::Avr, i);
        out += avr.rxTime;
        out += ';';
        for (const FieldSpec& field : kFields) {
            if (field.source != FrameKind::Avr) continue;
            out += GeneralText(avr.values[static_cast<std::size_t>(field.index)], decimalSeparator);
            out += ';';
        }
        out += "\r\n";
    }
    return out;
}

} // namespace zelvora
