// The TLM report of the record on show.
#pragma once

#include <array>
#include <string>

#include "core/record_view.h"

namespace zelvora {

inline constexpr const char* kReportBanner = "Zelvora Telemetry Decoder   by the Zelvora ground-station team";

// What the window shows for the report: captions, value texts, unit texts and
// the beacon label.
struct ShownTexts {
    std::array<std::string, kFieldCount> captions;
    std::array<std::string, kFieldCount> values;
    std::array<std::string, kFieldCount> units;
    std::string beacon;
};

// Captions and units as the grid shows them after start-up, with the value
// texts and beacon label of the record view.
ShownTexts ShownTextsOf(const RecordView& view);

// Text followed by spaces up to width; a longer text comes back whole.
std::string PadRight(const std::string& text, std::size_t width);

// The 50-line report, every line ending CR LF.
std::string TlmReportBytes(const ShownTexts& shown);

} // namespace zelvora
