// Plain, byte-by-byte readers of KISS logs and SatNOGS exports, written for
// clarity and nothing else. The fuzz targets run them beside the fast readers
// on the same input; any difference is a finding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/reader_events.h"
#include "core/telemetry_state.h"

namespace zelvora::fuzz {

void ReferenceReadKiss(TelemetryState& state, const std::vector<std::uint8_t>& file, ReaderEvents& events);
void ReferenceReadSatnogs(TelemetryState& state, const std::string& text, ReaderEvents& events);

// The time text of a big-endian millisecond stamp, computed by counting whole
// years and months from 1970.
std::string ReferenceTimeText(const std::vector<std::uint8_t>& bigEndianMillis);

} // namespace zelvora::fuzz
