/*
 * Keeps frames in the archive in batches of about one second. Add begins a batch at the first
 * frame after a commit. CommitWhenDue commits it once a second has passed since then. WaitMillis
 * tells the caller's wait how long is left. Once a begin, add or commit fails, failed_ stops every
 * later call from writing.
 */
#include "archive/second_batches.h"

#include <algorithm>

namespace zelvora::archive {

void SecondBatches::Add(const DecodedFrame& frame) {
    if (archive_ == nullptr || failed_) return;
    if (!archive_->InBatch()) {
        if (!archive_->BeginBatch(source_)) {
            failed_ = true;
            return;
        }
        batchStart_ = std::chrono::steady_clock::now();
    }
    if (!archive_->Add(frame)) {
        archive_->RollbackBatch();
        failed_ = true;
    }
}

void SecondBatches::CommitWhenDue(bool now) {
    if (archive_ == nullptr || failed_ || !archive_->InBatch()) return;
    // The second runs from the batch's first frame, so while no frames arrive, no batch is begun
    // and nothing is committed.
    if (!now && std::chrono::steady_clock::now() - batchStart_ < std::chrono::seconds(1)) return;
    if (!archive_->CommitBatch()) {
        failed_ = true;
        return;
    }
    added_ += archive_->BatchCounts();
}

int SecondBatches::WaitMillis() const {
    if (archive_ == nullptr || !archive_->InBatch()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        batchStart_ + std::chrono::seconds(1) - std::chrono::steady_clock::now());
    // An overdue batch gives 0 rather than a negative wait, because -1 means that no batch is
    // open.
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

} // namespace zelvora::archive
