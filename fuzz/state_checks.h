// Comparisons and invariants over the telemetry state, shared by the targets.
#pragma once

#include <string>
#include <vector>

#include "core/telemetry_state.h"

namespace zelvora::fuzz {

// The CSV export of every field, collected whole.
std::string CsvBytes(const TelemetryState& state, char decimalSeparator);

// The record limit under which FillTablesNearlyFull leaves both tables two
// records short of full.
inline constexpr int kNearlyFullLimit = 4;
// Sets a small record limit and starts both tables two records short of it
// (AVR records with a beacon text, as their decoder leaves them), so that a
// full table is reachable with small inputs. A small limit, not the default
// one: a thousand records made, compared and exported per input made the
// targets a hundred times slower without reaching anything more.
void FillTablesNearlyFull(TelemetryState& state);

// Aborts with a description when the two states differ in counts, records
// 1..count or currentRxTime (the frame buffer aside).
void ExpectSameRecords(const TelemetryState& fast, const TelemetryState& reference);

// Aborts with a description when the two states differ in counts, records
// 1..count, currentRxTime or frame buffer slots.
void ExpectSameState(const TelemetryState& fast, const TelemetryState& reference);

// Aborts when the two notification lists differ.
void ExpectSameEvents(const std::vector<std::string>& fast, const std::vector<std::string>& reference);

// Counts within 0..1000; every record 1..count holds only the fields of its
// own frame kind (the other kind's values 0, STM beacon empty, AVR beacon 6 bytes).
void ExpectTablesConsistent(const TelemetryState& state);

// Characters 12..19 of a KISS time text read hh:mm:ss, unless the stamp had
// no date ("--.--.---- --:--:--.---").
void ExpectKissTimeText(const std::string& rxTime);

// The CSV export has stmCount + 1 lines of 46 fields and the report 50 lines,
// unless a time or beacon text itself holds ";" or line-end bytes.
void ExpectExportShapes(const TelemetryState& state, char decimalSeparator);

} // namespace zelvora::fuzz
