// The ";"-separated CSV export of the AVR table alone. The CSV export pairs
// AVR records with STM32 records by index and so ends with the STM32 table;
// this one holds every AVR record, each with its own reception time.
#pragma once

#include <string>

#include "core/telemetry_state.h"
#include "export/byte_sink.h"

namespace zelvora {

// The whole file: header "time;" + the captions of the 14 AVR fields, then
// one line per record 1..avrCount (its rxTime, then values 31..44), every
// field followed by ";", every line ending CR LF; numbers as in the CSV export.
std::string AvrCsvExportBytes(const TelemetryState& state, char decimalSeparator);

// The same bytes handed to sink in pieces of bounded size as the lines are made.
void WriteAvrCsvExport(const TelemetryState& state, char decimalSeparator, const ByteSink& sink);

} // namespace zelvora
