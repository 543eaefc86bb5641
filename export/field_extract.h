// The field extract: chosen fields of both frame kinds over a time range, one
// line per record in reception time order, for a spreadsheet or a script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/telemetry_state.h"
#include "export/byte_sink.h"
#include "export/record_order.h"

namespace zelvora {

struct FieldKeysParse {
    std::vector<int> fields; // field indices, in the order given
    std::string error;       // when not empty: what was wrong, naming the key
};

// "key,key,...": the fields of the field table's keys. An unknown key, an
// empty one or a key given twice is an error naming it.
FieldKeysParse ParseFieldKeys(std::string_view text);

// The header "time;KEY;KEY..." (keys in the order given), then one line per
// record within range that holds any of the fields (a record holds the fields
// of its frame kind), in reception time order, STM32 before AVR at equal
// times: the record's time text, then each field's text as the CSV export
// writes it, empty for a field of the other frame kind. Lines end CR LF.
// Handed to the sink in pieces of bounded size. Gives the number of records
// written.
std::int64_t WriteFieldExtract(const TelemetryState& state, const std::vector<int>& fields, const MillisRange& range,
                       char decimalSeparator, const ByteSink& sink);

} // namespace zelvora
