// zelvora-decode --archive: the inputs go into the mission archive, and the
// outputs are made from the archive's records of the range asked for.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/mission_archive.h"
#include "cli_events.h"
#include "core/telemetry_state.h"
#include "intake/open_command.h"
#include "options.h"

namespace zelvora::cli {

struct ArchiveRun {
    bool ok = false;                      // false: the archive could not be opened, written or read
    std::vector<FileIdentity> inputsRead; // the files added, and the archive itself
    std::string stationsReport;           // the report's bytes, when asked for
    // Kept open for the outputs that name each record's receptions (--influx),
    // with the frame behind each record read.
    std::unique_ptr<archive::MissionArchive> archive;
    archive::RecordFrames frames;
    bool fetchIncomplete = false;         // --satnogs-db did not fetch all it asked for
};

// Adds each input file (one transaction each, in the order the commands and
// their sorted lists give) and the SatNOGS DB's frames (--satnogs-db), tells "archive DB: A frames added, R receptions
// added to frames already kept, N frames in all" on messages, then reads the
// range's records into state through events as a file load would. A failure
// is told on messages.
ArchiveRun RunArchive(const Options& options, TelemetryState& state, CliEvents& events, std::FILE* messages);

// The stations report: "station;frames;first;last;only_here", then a line a
// station, each ending CR LF.
std::string StationsReportBytes(const std::vector<archive::StationSummary>& stations);

} // namespace zelvora::cli
