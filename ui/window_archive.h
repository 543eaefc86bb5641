// The mission archive the window has open, and the range of it on show.
// While one is open, every load adds its files to the archive (each file one
// transaction) and then shows the range's records, so what the user opened
// appears merged with everything kept before, in time order. A load's thread
// uses it while the window waits; the window reads it between loads.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/mission_archive.h"

namespace zelvora {

class WindowArchive {
public:
    WindowArchive();
    ~WindowArchive();

    bool IsOpen() const { return archive_ != nullptr; }
    // The archive's path; empty when none is open.
    std::string Path() const;
    // Opens the archive at path, creating it when the name is new; another
    // one open before is closed. False with `error` saying why (the one open
    // before stays).
    bool Open(const std::string& path, std::string& error);
    void Close();

    const archive::TimeRange& Range() const { return range_; }
    void SetRange(const archive::TimeRange& range) { range_ = range; }

    // ---- a load's thread ----
    // A load begins: its tally starts at nothing, or at what was carried into it.
    void BeginLoad();
    // What a live session added (and its failure, if any), or what this load
    // added, is told with the next load's report.
    void CarryIntoNextLoad(const archive::AddedCounts& added, const QString& error);
    void CarryIntoNextLoad();
    bool Carrying() const { return carried_.has_value(); }
    // Adds one input file in one transaction; the reader's notifications go
    // to `events`. After a write failure the load adds no more files.
    void AddFile(OpenKind kind, const std::string& path, ReaderEvents& events);
    // Makes the range's records in `state`, noting each record's frame.
    void ReadRange(TelemetryState& state, ReaderEvents& events);

    // ---- the window's thread, between loads ----
    // What the last load added: "3,412 frames added, 120 already kept (other
    // stations)"; empty when it added no file.
    QString AddedText() const;
    // What the window shows of the archive: "mission.zarc: 1,200 STM32 and
    // 300 AVR records" and the range, when one is chosen.
    QString ShownText(const TelemetryState& state) const;
    // The last load's failure to write or read the archive; empty when none.
    QString LoadError() const;
    // The stations that received record n of a table on show ("" when no
    // station was named); empty when the record is not from the archive.
    std::vector<std::string> StationsOfRecord(FrameKind kind, int n);
    // The frame behind each record on show, when all of them came from the
    // archive (the tables hold what the last reading of the range made);
    // nullptr otherwise.
    const archive::RecordFrames* FramesOfRecords(const TelemetryState& state) const;
    // Keeps a live session's frames, a second at a time.
    archive::MissionArchive* Engine() { return archive_.get(); }
    // The records on show no longer come from the archive alone (a live
    // session writes the tables): their frames are unknown.
    void ForgetRecordFrames() { frames_ = {}; }

private:
    std::unique_ptr<archive::MissionArchive> archive_;
    archive::TimeRange range_;
    archive::RecordFrames frames_;
    archive::AddedCounts added_;
    int filesAdded_ = 0;
    int filesNotAdded_ = 0;
    QString loadError_;
    struct Tally {
        archive::AddedCounts added;
        int filesAdded = 0;
        int filesNotAdded = 0;
        QString error;
    };
    std::optional<Tally> carried_;
};

// "3,412": a count with its thousands grouped.
QString GroupedCount(std::int64_t count);
// A bound as the range bar's boxes take it: "YYYY-MM-DD" at midnight, else
// "YYYY-MM-DDTHH:MM:SS".
QString RangeBoundText(std::int64_t millis);
// "2020-07-21 to ... UTC": a range's bounds as the boxes show them, "..." for
// an open end.
QString RangeText(const archive::TimeRange& range);

} // namespace zelvora
