// The ";"-separated CSV export of the AVR table alone. The CSV export pairs
// AVR records with STM32 records by index and so ends with the STM32 table;
// this one holds every AVR record, each with its own reception time.
#pragma once

#include <string>

#include "core/telemetry_state.h"

namespace zelvora {

// The whole file: header "time;" + the captions of the 14 AVR fields, then
// one line per record 1..avrCount (its rxTime, then values 31..44), every
// field followed by ";", every line ending CR LF; numbers as in the CSV export.
std::string AvrCsvExportBytes(const TelemetryState& state, char decimalSeparator);

} // namespace zelvora
