/*
 * Builds the CSV export from a column set. ColumnsOf filters the field table into a list of
 * indices, built once per set and kept in a static. WriteCsv appends the header and then each line
 * through a SinkBuffer. The header, line and field helpers can also be called alone, so a caller
 * can write one line at a time in the same text WriteCsv makes.
 */
#include "export/csv_export.h"

#include "core/field_table.h"
#include "core/value_text.h"

namespace zelvora {

namespace {

CsvColumns ColumnsOf(FrameKind lines, bool avrFieldsOnly) {
    CsvColumns columns{lines, {}};
    for (const FieldSpec& field : kFields)
        if (!avrFieldsOnly || field.source == FrameKind::Avr) columns.fields.push_back(field.index);
    return columns;
}

} // namespace

const CsvColumns& AllFieldColumns() {
    // A function-local static is built once, on the first call, and lives to the end of the
    // program.
    static const CsvColumns columns = ColumnsOf(FrameKind::Stm, false);
    return columns;
}

const CsvColumns& AvrFieldColumns() {
    static const CsvColumns columns = ColumnsOf(FrameKind::Avr, true);
    return columns;
}

void WriteCsv(const TelemetryState& state, const CsvColumns& columns, char decimalSeparator, const ByteSink& sink) {
    SinkBuffer buffer(sink);
    std::string& out = buffer.text();
    AppendCsvHeader(columns, out);
    const int count = state.Count(columns.lines);
    for (int n = 1; n <= count; ++n) {
        AppendCsvLine(state, columns, n, decimalSeparator, out);
        buffer.LineDone();
    }
    buffer.Flush();
}

void AppendCsvHeader(const CsvColumns& columns, std::string& out) {
    out += "time;";
    for (const int index : columns.fields) {
        out += kFields[static_cast<std::size_t>(index)].caption;
        out += ';';
    }
    out += "\r\n";
}

void AppendCsvLine(const TelemetryState& state, const CsvColumns& columns, int n, char decimalSeparator,
                   std::string& out) {
    // Record n of both tables shares line n; each field is read from the
    // table of its source frame.
    const TelemetryRecord& stm = state.Record(FrameKind::Stm, n);
    const TelemetryRecord& avr = state.Record(FrameKind::Avr, n);
    // The time comes from the table that drives the lines; the other table's record n supplies
    // only its own fields.
    out += (columns.lines == FrameKind::Stm ? stm : avr).rxTime;
    out += ';';
    for (const int index : columns.fields) {
        const auto at = static_cast<std::size_t>(index);
        AppendFieldText(kFields[at].source == FrameKind::Stm ? stm : avr, index, decimalSeparator, out);
        out += ';';
    }
    out += "\r\n";
}

void AppendFieldText(const TelemetryRecord& record, int field, char decimalSeparator, std::string& out) {
    out += GeneralText(record.values[static_cast<std::size_t>(field)], decimalSeparator);
}

} // namespace zelvora
