/*
 * Writes the AVR table as CSV: a header built from the AVR entries of the field table, then one
 * line per AVR record in the general text. Lines pass through a SinkBuffer, which hands bounded
 * pieces to the sink. AvrCsvExportBytes gathers those same pieces into one string.
 */
#include "export/avr_csv_export.h"

#include "core/field_table.h"
#include "core/value_text.h"

namespace zelvora {
namespace {

// Room for one line: the time text, then 14 values of up to ~24 characters.
constexpr std::size_t kLineEstimate = 24 + 14 * 16;

} // namespace

void WriteAvrCsvExport(const TelemetryState& state, char decimalSeparator, const ByteSink& sink) {
    SinkBuffer buffer(sink);
    std::string& out = buffer.text();
    out += "time;";
    for (const FieldSpec& field : kFields) {
        if (field.source != FrameKind::Avr) continue;
        out += field.caption;
        out += ';';
    }
    out += "\r\n";

    // Records are numbered from 1, so a count of 0 or below writes the header alone.
    for (int i = 1; i <= state.avrCount; ++i) {
        const TelemetryRecord& avr = state.Record(FrameKind::Avr, i);
        out += avr.rxTime;
        out += ';';
        for (const FieldSpec& field : kFields) {
            if (field.source != FrameKind::Avr) continue;
            out += GeneralText(avr.values[static_cast<std::size_t>(field.index)], decimalSeparator);
            out += ';';
        }
        out += "\r\n";
        buffer.LineDone();
    }
    buffer.Flush();
}

std::string AvrCsvExportBytes(const TelemetryState& state, char decimalSeparator) {
    std::string out;
    // Reserves one estimated line per record plus one for the header; a negative count is treated
    // as 0.
    out.reserve(kLineEstimate * (static_cast<std::size_t>(state.avrCount > 0 ? state.avrCount : 0) + 1));
    WriteAvrCsvExport(state, decimalSeparator, [&out](std::string_view piece) { out += piece; });
    return out;
}

} // namespace zelvora
