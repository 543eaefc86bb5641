// Reads one SatNOGS CSV export: one frame per line, reception time in
// characters 1..19, hex payload from character 21. Adjacent duplicate lines
// are dropped and the kept lines decoded from the last to the first.
//
// Frames counted (FramesCounted): the decoded lines, after duplicate removal
// and up to a requested stop, that hold a payload: at least one character
// after character 20 other than a lone trailing CR. The empty piece after a
// final line feed and lines of a time only are no frames. Frames with
// telemetry: those of them whose payload holds a signature.
#pragma once

#include <string>
#include <string_view>

#include "core/reader_events.h"
#include "core/telemetry_state.h"

namespace zelvora {

// Never throws to its caller: an unreadable file is reported through
// events.InputUnreadable and read as an empty text.
void ReadSatnogsCsv(TelemetryState& state, const std::string& path, ReaderEvents& events);

// The same on a text already in memory (tests, fuzzing, benchmarks).
void ReadSatnogsText(TelemetryState& state, std::string_view text, ReaderEvents& events);

} // namespace zelvora
