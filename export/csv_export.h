// The ";"-separated CSV export of all records.
#pragma once

#include <string>

#include "core/telemetry_state.h"

namespace zelvora {

// The whole file: header "time;" + the 45 captions, then one line per record
// 1..stmCount (rxTime, STM values 0..30, AVR values 31..44 of the same index),
// every field followed by ";", every line ending CR LF.
std::string CsvExportBytes(const TelemetryState& state, char decimalSeparator);

// The header line of that file, appended to out.
void AppendCsvHeader(std::string& out);
// Line n of that file as the state stands now (STM32 record n with AVR
// record n), appended to out: a live session writes each line as its record
// is made.
void AppendCsvRecordLine(const TelemetryState& state, int n, char decimalSeparator, std::string& out);

} // namespace zelvora
