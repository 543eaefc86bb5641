// Reads one KISS log: feeds its bytes to the KISS state machine
// (KissStreamReader, which tells what a log gives) between busy begins and
// busy ends, then sends file done.
#pragma once

#include <string>

#include "reader_events.h"
#include "telemetry_state.h"

namespace zelvora {

// path "-" is standard input. The log is read in blocks as it comes (a file, a
// FIFO, a pipe, a character device). Never throws to its caller: an
// unreadable file is reported through events.InputUnreadable and read as an
// empty one; a read error part-way is reported the same way, after the
// frames read before it.
void ReadKissLog(TelemetryState& state, const std::string& path, ReaderEvents& events);

// The same on bytes already in memory (tests, fuzzing, benchmarks); sends
// busy, lines, dropped and counted frames and file done exactly as ReadKissLog does.
void ReadKissBytes(TelemetryState& state, const std::uint8_t* data, std::size_t size, ReaderEvents& events);

} // namespace zelvora
