// The receptions each InfluxDB point is made for: in a file load a record's
// own time and the command that read it; from an archive every reception
// kept for its frame, so each station's copy is a point of its own.
#pragma once

#include <string>
#include <vector>

#include "archive/mission_archive.h"
#include "core/telemetry_state.h"
#include "export/influx_lines.h"

namespace zelvora::archive {

class InfluxReceptions {
public:
    // With `archive` null the records are a file load's, told by `sources`;
    // otherwise record n of a table came from frame frames.stm[n - 1] (or
    // avr) of the archive. All are read, not kept.
    InfluxReceptions(const TelemetryState& state, const LoadSources& sources, MissionArchive* archive,
                     const RecordFrames& frames)
        : state_(state), sources_(sources), archive_(archive), frames_(frames) {}
    void operator()(RecordRef record, std::vector<InfluxReception>& out);
    // The first read failure of the archive; its record got no point.
    const std::string& Fault() const { return fault_; }

private:
    const TelemetryState& state_;
    const LoadSources& sources_;
    MissionArchive* archive_;
    const RecordFrames& frames_;
    std::vector<MissionArchive::Reception> receptions_; // what out's views show
    std::string fault_;
};

} // namespace zelvora::archive
