// Reads one KISS log file: cuts frames at FEND, undoes FESC escapes, tracks
// the command-9 time stamps, logs 82-byte frames as hex and hands frames with
// a telemetry signature to the decoders.
//
// Frames counted (FramesCounted): every non-empty frame (after unescaping)
// except the command-9 time stamps; frames with telemetry: the 82-byte frames
// with a signature, kept or dropped. A time stamp of 82 bytes with a
// signature is decoded like any frame and then counts in both.
#pragma once

#include <string>

#include "reader_events.h"
#include "telemetry_state.h"

namespace zelvora {

// Never throws to its caller: an unreadable file is reported through
// events.InputUnreadable and read as an empty one.
void ReadKissLog(TelemetryState& state, const std::string& path, ReaderEvents& events);

// The same on bytes already in memory (tests, fuzzing, benchmarks); sends
// busy, lines, dropped and counted frames and file done exactly as ReadKissLog does.
void ReadKissBytes(TelemetryState& state, const std::uint8_t* data, std::size_t size, ReaderEvents& events);

} // namespace zelvora
