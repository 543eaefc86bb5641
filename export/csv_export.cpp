#include "export/csv_export.h"

#include "core/field_table.h"
#include "core/value_text.h"

namespace zelvora {
namespace {

// Room for one line: the time text, then 45 values of up to ~24 characters.
constexpr std::size_t kLineEstimate = 24 + kFieldCount * 16;

} // namespace

std::string CsvExportBytes(const TelemetryState& state, char decimalSeparator) {
    const int count = state.stmCount;
    std::string out;
    out.reserve(kLineEstimate * (static_cast<std::size_t>(count > 0 ? count : 0) + 1));
    AppendCsvHeader(out);
    for (int i = 1; i <= count; ++i) AppendCsvRecordLine(state, i, decimalSeparator, out);
    return out;
}

void AppendCsvHeader(std::string& out) {
    out += "time;";
    for (const FieldSpec& field : kFields) {
        out += field.caption;
        out += ';';
    }
    out += "\r\n";
}

void AppendCsvRecordLine(const TelemetryState& state, int n, char decimalSeparator, std::string& out) {
    // Record n of both tables shares line n; each field is read from the
    // table of its source frame.
    const TelemetryRecord& stm = state.Record(FrameKind::Stm, n);
    const TelemetryRecord& avr = state.Record(FrameKind::Avr, n);
    out += stm.rxTime;
    out += ';';
    for (const FieldSpec& field : kFields) {
        const TelemetryRecord& record = field.source == FrameKind::Stm ? stm : avr;
        out += GeneralText(record.values[static_cast<std::size_t>(field.index)], decimalSeparator);
        out += ';';
    }
    out += "\r\n";
}

} // namespace zelvora
