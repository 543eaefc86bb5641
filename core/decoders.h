// Turn the bytes in FrameBuffer into a new record of the matching table.
#pragma once

#include "telemetry_state.h"

namespace zelvora {

// Each appends one record (fields of its frame kind, rxTime, and for AVR the
// six-character beacon text). Returns false when the table was full and the
// frame was dropped.
bool DecodeStmFrame(TelemetryState& state);
bool DecodeAvrFrame(TelemetryState& state);

} // namespace zelvora
