// zelvora-decode --influx-url and --influx: the points sent, and what was
// left out, told once per reason.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "archive/influx_receptions.h"
#include "core/telemetry_state.h"
#include "export/influx_lines.h"
#include "net/influx_writer.h"

namespace zelvora::cli {

// Sends the points of the records within range to the server, 5,000 a
// request, and tells on messages how many went in how many requests, or why
// the rest did not. False when not every point was written.
bool SendInflux(const net::InfluxTarget& target, const TelemetryState& state, const MillisRange& range,
                archive::InfluxReceptions& receptionsOf, InfluxCounts& counts, std::FILE* messages);

// One line on messages per reason something was left out (none when nothing was).
void TellInfluxCounts(const InfluxCounts& counts, bool perReception, std::FILE* messages);

} // namespace zelvora::cli
