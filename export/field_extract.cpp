/*
 * Parses a comma-separated list of field keys and writes the chosen fields as CSV over the records
 * that RecordsInTimeOrder yields for a range. The frame kinds of the chosen fields decide which
 * tables are read at all. Each line fills only the columns of its own record's kind.
 */
#include "export/field_extract.h"

#include <algorithm>

#include "core/field_table.h"
#include "export/csv_export.h"

namespace zelvora {

FieldKeysParse ParseFieldKeys(std::string_view text) {
    FieldKeysParse parse;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // The last key runs to the end of the text, so "a,,b" or a trailing comma gives an empty
        // key and an error.
        const std::string_view key = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const FieldSpec* field = FieldByKey(key);
        if (key.empty()) parse.error = "empty field key in " + std::string(text);
        else if (field == nullptr) parse.error = "unknown field key: " + std::string(key) + " (--list-fields lists them)";
        else if (std::find(parse.fields.begin(), parse.fields.end(), field->index) != parse.fields.end())
            parse.error = "field key given twice: " + std::string(key);
        // On any error the fields found so far are cleared, so the caller gets either a complete
        // list or none.
        if (!parse.error.empty()) {
            parse.fields.clear();
            return parse;
        }
        parse.fields.push_back(field->index);
        if (comma == std::string_view::npos) return parse;
        start = comma + 1;
    }
}

std::int64_t WriteFieldExtract(const TelemetryState& state, const std::vector<int>& fields, const MillisRange& range,
                               char decimalSeparator, const ByteSink& sink) {
    // Tells whether any chosen field belongs to a kind. A kind with no chosen field is not read,
    // so choosing only STM32 keys yields no AVR lines.
    const auto ofKind = [&fields](FrameKind kind) {
        return std::any_of(fields.begin(), fields.end(),
                           [kind](int index) { return kFields[static_cast<std::size_t>(index)].source == kind; });
    };
    SinkBuffer buffer(sink);
    std::string& out = buffer.text();
    out += "time";
    for (const int index : fields) {
        out += ';';
        out += kFields[static_cast<std::size_t>(index)].key;
    }
    out += "\r\n";
    std::int64_t records = 0;
    for (const RecordRef ref : RecordsInTimeOrder(state, range, ofKind(FrameKind::Stm), ofKind(FrameKind::Avr))) {
        const TelemetryRecord& record = state.Record(ref.kind, ref.n);
        out += record.rxTime;
        for (const int index : fields) {
            out += ';';
            if (kFields[static_cast<std::size_t>(index)].source == ref.kind)
                AppendFieldText(record, index, decimalSeparator, out);
        }
        out += "\r\n";
        buffer.LineDone();
        ++records;
    }
    buffer.Flush();
    return records;
}

} // namespace zelvora
