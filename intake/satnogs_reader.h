// Reads one SatNOGS CSV export: one frame per line, reception time in
// characters 1..19, hex payload from character 21.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/reader_events.h"
#include "core/telemetry_state.h"

namespace zelvora {

// Keeps piece 1 and every later piece that differs from the line kept before
// it; piece 0 is never looked at. Empty result (nullopt) with fewer than two
// pieces. progress(i) is called after every comparison.
std::optional<std::vector<std::string_view>> RemoveAdjacentDuplicates(
    const std::vector<std::string_view>& pieces, const std::function<void(std::int64_t)>& progress = {});

// Never throws to its caller: an unreadable file is reported through
// events.InputUnreadable and read as an empty text.
void ReadSatnogsCsv(TelemetryState& state, const std::string& path, ReaderEvents& events);

// The same on a text already in memory (tests, fuzzing, benchmarks).
void ReadSatnogsText(TelemetryState& state, std::string_view text, ReaderEvents& events);

} // namespace zelvora
