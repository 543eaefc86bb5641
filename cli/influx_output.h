// zelvora-decode --influx: the receptions each point is made for, and what
// was left out, told once per reason.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "archive_run.h"
#include "core/telemetry_state.h"
#include "export/influx_lines.h"
#include "net/influx_writer.h"

namespace zelvora::cli {

// A record's receptions: in a file load its own time and the command that
// read it; from an archive every reception kept for its frame, so each
// station's copy is a point of its own. The first read failure of the
// archive is kept in Fault(), and its record gets no point.
class InfluxReceptions {
public:
    InfluxReceptions(const TelemetryState& state, const LoadSources& sources, ArchiveRun& archiveRun)
        : state_(state), sources_(sources), archiveRun_(archiveRun) {}
    void operator()(RecordRef record, std::vector<InfluxReception>& out);
    const std::string& Fault() const { return fault_; }

private:
    const TelemetryState& state_;
    const LoadSources& sources_;
    ArchiveRun& archiveRun_;
    std::vector<archive::MissionArchive::Reception> receptions_; // what out's views show
    std::string fault_;
};

// Sends the points of the records within range to the server, 5,000 a
// request, and tells on messages how many went in how many requests, or why
// the rest did not. False when not every point was written.
bool SendInflux(const net::InfluxTarget& target, const TelemetryState& state, const MillisRange& range,
                InfluxReceptions& receptionsOf, InfluxCounts& counts, std::FILE* messages);

// One line on messages per reason something was left out (none when nothing was).
void TellInfluxCounts(const InfluxCounts& counts, bool perReception, std::FILE* messages);

} // namespace zelvora::cli
