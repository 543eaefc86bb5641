// The ";"-separated CSV exports: every field, one line per STM32 record with
// the AVR record of the same index beside it; or the AVR fields alone, one
// line per AVR record with its own reception time. One writer makes both
// from the columns it is given.
#pragma once

#include <string>
#include <vector>

#include "core/telemetry_state.h"
#include "export/byte_sink.h"

namespace zelvora {

// "time" and the given fields, one line per record 1..Count(lines) of the
// `lines` table: that record's rxTime, then each field's value from record n
// of the field's own table.
struct CsvColumns {
    FrameKind lines;
    std::vector<int> fields; // field indices, in column order
};

// Every field 0..44; the lines are the STM32 records. AVR records beyond the
// STM32 count reach only the AVR CSV.
const CsvColumns& AllFieldColumns();
// The 14 AVR fields; the lines are the AVR records.
const CsvColumns& AvrFieldColumns();

// The whole file: the header "time;" and the fields' captions, then one line
// per record; every field followed by ";", every line ending CR LF, numbers
// in the general text with the given separator. Handed to the sink in pieces
// of bounded size as the lines are made, so an export of any length takes a
// bounded buffer.
void WriteCsv(const TelemetryState& state, const CsvColumns& columns, char decimalSeparator, const ByteSink& sink);

// The header line, appended to out.
void AppendCsvHeader(const CsvColumns& columns, std::string& out);
// Line n as the state stands now, appended to out: a live session writes
// each line as its record is made.
void AppendCsvLine(const TelemetryState& state, const CsvColumns& columns, int n, char decimalSeparator,
                   std::string& out);
// The text the CSV export writes for one field of a record (the general
// text), appended to out: every output that shows a field's value as text
// in a file shows this one.
void AppendFieldText(const TelemetryRecord& record, int field, char decimalSeparator, std::string& out);

} // namespace zelvora
