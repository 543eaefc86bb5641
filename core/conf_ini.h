// The settings file conf.ini beside the window program: IMAGE_PATH (the
// screenshot folder), SCREENSHOT (whether the "S" button shows),
// LAST_FOLDER (the folder of the last file opened, written back by the
// window), MAX_RECORDS (records per table, 0 for no limit) and TIME_AXIS
// (the chart's time axis), KISS_TCP_HOST and KISS_TCP_PORT (the last KISS TCP
// server connected to), LIMITS_FILE (the limits file loaded at start),
// NORAD_ID (the satellite last fetched from the SatNOGS DB); the
// window writes all but the first two back. Part
// of the engine, without Qt, so that the fuzzers and the tests use the one
// parser the window uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "telemetry_state.h"

namespace zelvora {

struct ConfSettings {
    std::optional<std::string> imageFolder;  // as written, case kept, trimmed
    std::optional<bool> screenshotVisible;   // true only for "YES" in any case
    std::optional<std::string> lastFolder;   // LAST_FOLDER: where the open dialogs start; case kept
    std::optional<int> maxRecords;           // MAX_RECORDS: decimal digits only, 0 = no limit
    std::optional<bool> timeAxis;            // TIME_AXIS: true only for "YES" in any case
    std::optional<std::string> kissTcpHost;  // KISS_TCP_HOST: case kept; an empty value is ignored
    std::optional<int> kissTcpPort;          // KISS_TCP_PORT: decimal digits, 1 to 65535
    std::optional<std::string> limitsFile;   // LIMITS_FILE: case kept; empty (cleared) gives none
    std::optional<int> noradId;              // NORAD_ID: decimal digits, at least 1
};

// Reads the lines in order, the last line of a key winning. A line ends at
// LF, CR LF or a lone CR. A line is a comment only when its very first
// character is "#". Key and value are split at the first "=" and trimmed of
// spaces; the key and the SCREENSHOT value ignore letter case, the
// IMAGE_PATH value keeps it (folders are case-sensitive here). Lines without
// "=" and unknown keys are skipped without a message.
ConfSettings ParseConfIni(std::string_view text);

// `confText` with `key` set to `value`: the first line that sets the key (as
// the parser reads it) replaced, any later one dropped, or a line appended;
// all other lines stay byte for byte. Lines written end with CR LF.
std::string ConfTextWithSetting(std::string_view confText, std::string_view key, std::string_view value);

// Reads and parses the file; a missing or unreadable file gives no settings.
ConfSettings ReadConfIni(const std::string& path);

} // namespace zelvora
