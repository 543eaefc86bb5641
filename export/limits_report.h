// The limits report: every state change of the records held, one line each,
// and the per-field summary the command line tells when no report is asked
// for. Made from the tables and a history fed with them.
#pragma once

#include <string>
#include <string_view>

#include "core/limits.h"
#include "core/telemetry_state.h"
#include "export/byte_sink.h"

namespace zelvora {

// Feeds records 1..Count() of both tables to the history, the STM32 table
// first: the order the report lists their changes in.
void FeedLimitHistory(const TelemetryState& state, LimitHistory& history);

// The header "time;key;from;to;value", then one line per change: the
// record's reception time text as the CSV export writes it, the field's key,
// the old and the new state, the completing value's general text with the
// given decimal separator. STM32 changes first, in record order, then the
// AVR ones; within a record in field order. Lines end CR LF; handed to the
// sink in pieces of bounded size.
void WriteLimitsReport(const TelemetryState& state, const LimitHistory& history, char decimalSeparator,
                       const ByteSink& sink);

// One line per field that left green, in field order, each ending LF:
// "PREFIXKEY: WORST, N records out of limits, from TIME to TIME" ("1 record
// out of limits, at TIME" for one).
std::string LimitsSummaryText(const TelemetryState& state, const LimitHistory& history, std::string_view linePrefix);

// True when some field took the state red.
bool AnyFieldWentRed(const LimitHistory& history);

} // namespace zelvora
