// A live session's frames go into the mission archive a second at a time,
// each second one transaction: a crash loses at most the last second, and a
// reader of the archive sees the pass grow.
#pragma once

#include <chrono>
#include <cstdint>

#include "archive/mission_archive.h"

namespace zelvora::archive {

class SecondBatches {
public:
    // Nothing is kept when `archive` is null.
    SecondBatches(MissionArchive* archive, ReceptionSource source)
        : archive_(archive), source_(std::move(source)) {}

    bool Enabled() const { return archive_ != nullptr; }
    // True once a write failed: nothing more is added.
    bool Failed() const { return failed_; }
    const std::string& Error() const { return archive_->Error(); }
    // What the committed seconds added.
    const AddedCounts& Added() const { return added_; }

    // Keeps a frame in the open second, beginning one when none is open.
    void Add(const DecodedFrame& frame);
    // Commits the open second once it has run a second (at once when `now`).
    void CommitWhenDue(bool now = false);
    // How long a wait may last before the open second is due; -1 when none is open.
    int WaitMillis() const;

private:
    MissionArchive* archive_;
    ReceptionSource source_;
    std::chrono::steady_clock::time_point batchStart_;
    AddedCounts added_;
    bool failed_ = false;
};

} // namespace zelvora::archive
