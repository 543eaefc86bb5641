/*
 * Carries a reader thread's events to the window's thread. Each event becomes a step in a
 * mutex-guarded queue, and a drain posted to the context object runs the steps there in order.
 * Hex-dump text and progress values are collected and enter the queue only ahead of the next step
 * or on a flush. Sync blocks the reader until everything queued so far has run. Abandon ends every
 * wait and drops what is left, and after it nothing is queued.
 */
#include "load_relay.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <algorithm>

namespace zelvora {

LoadRelay::LoadRelay(ReaderEvents& window, QObject* context) : window_(window), context_(context) {}

void LoadRelay::Enqueue(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    EnqueueLocked(std::move(work));
}

void LoadRelay::EnqueueAndPost(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (EnqueueLocked(std::move(work))) PostLocked();
}

// Collected text and progress go in first, so they keep their order ahead of this step. Enqueue
// alone posts no drain: the step waits for a Sync, an EnqueueAndPost or a hex-dump flush.
bool LoadRelay::EnqueueLocked(std::function<void()> work) {
    if (abandoned_) return false;
    QueueCollectedLocked();
    queue_.push_back({std::move(work)});
    ++queued_;
    return true;
}

void LoadRelay::QueueCollectedLocked() {
    if (!collectedHexDump_.empty()) {
        queuedBytes_ += collectedHexDump_.size();
        const std::size_t bytes = collectedHexDump_.size();
        queue_.push_back({[this, text = std::move(collectedHexDump_)] { window_.HexDumpLine(text); }, bytes});
        ++queued_;
        collectedHexDump_ = std::string();
    }
    if (collectedProgress_) {
        queue_.push_back({[this, value = *collectedProgress_] { window_.Progress(value); }});
        ++queued_;
        collectedProgress_.reset();
    }
}

// At most one drain is pending; the drain clears the flag before it runs anything.
void LoadRelay::PostLocked() {
    if (drainPosted_ || queue_.empty()) return;
    drainPosted_ = true;
    // The relay outlives the drain even when the load's owner lets it go.
    QMetaObject::invokeMethod(context_, [self = shared_from_this()] { self->Drain(); }, Qt::QueuedConnection);
}

void LoadRelay::Drain() {
    std::vector<Step> work;
    {
        std::lock_guard lock(mutex_);
        drainPosted_ = false;
        if (abandoned_) return;
        // Steps run outside the lock, so a step may call back into the relay, as EndLoad does
        // through Abandon, without locking the mutex twice.
        work.swap(queue_);
    }
    // A drain gives the window back after a while, so that input and
    // painting come between the pieces of a large queue.
    QElapsedTimer clock;
    clock.start();
    std::size_t done = 0;
    std::size_t doneBytes = 0;
    while (done < work.size()) {
        doneBytes += work[done].hexDumpBytes;
        work[done++].run();
        // The time is checked after each step, so every drain runs at least one.
        if (clock.elapsed() >= kDrainMilliseconds) break;
    }
    {
        std::lock_guard lock(mutex_);
        handled_ += done;
        // Clamped because Abandon may have zeroed the count while these steps ran.
        queuedBytes_ -= std::min(queuedBytes_, doneBytes);
        if (done < work.size() && !abandoned_) {
            // Leftover steps go back in front of any step queued meanwhile, keeping the order.
            queue_.insert(queue_.begin(), std::make_move_iterator(work.begin() + static_cast<std::ptrdiff_t>(done)),
                          std::make_move_iterator(work.end()));
            PostLocked();
        }
    }
    drained_.notify_all();
}

void LoadRelay::Sync() {
    std::unique_lock lock(mutex_);
    if (abandoned_) return;
    QueueCollectedLocked();
    PostLocked();
    // Waits only for the steps queued up to now: with queued_ 10 and handled_ 7, it returns after
    // three more have run, or at Abandon.
    const std::uint64_t target = queued_;
    drained_.wait(lock, [&] { return abandoned_ || handled_ >= target; });
}

void LoadRelay::RequestStop() {
    stop_.store(true, std::memory_order_release);
    stopSignal_.Raise();
}

void LoadRelay::Abandon() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        queue_.clear();
        queuedBytes_ = 0;
    }
    RequestStop();
    drained_.notify_all();
}

void LoadRelay::BusyBegins() {
    Enqueue([this] { window_.BusyBegins(); });
}

void LoadRelay::BusyEnds() {
    Enqueue([this] { window_.BusyEnds(); });
}

void LoadRelay::HexDumpLine(std::string_view line) {
    collectedHexDump_.append(line);
    if (collectedHexDump_.size() < kHandOnBytes) return;
    std::unique_lock lock(mutex_);
    if (abandoned_) {
        collectedHexDump_.clear();
        return;
    }
    QueueCollectedLocked();
    PostLocked();
    // A reader far ahead of the window waits instead of piling up text.
    drained_.wait(lock, [&] { return abandoned_ || queuedBytes_ < kMostQueuedBytes; });
}

void LoadRelay::SummaryLine(std::string_view line) {
    Enqueue([this, text = std::string(line)] { window_.SummaryLine(text); });
}

void LoadRelay::Progress(std::int64_t value) {
    // Only the last value before the window looks counts.
    collectedProgress_ = value;
}

void LoadRelay::FileDone() {
    Enqueue([this] { window_.FileDone(); });
    // The reader waits until the window has handled FileDone, so the window reads the state while
    // the reader is still.
    Sync();
}

void LoadRelay::RunPendingEvents() { Sync(); }

void LoadRelay::InputUnreadable(std::string_view path, std::string_view reason) {
    Enqueue([this, path = std::string(path), reason = std::string(reason)] { window_.InputUnreadable(path, reason); });
}

void LoadRelay::InputShrank(std::string_view path, std::int64_t sizeWhenOpened, std::int64_t bytesRead) {
    Enqueue([this, path = std::string(path), sizeWhenOpened, bytesRead] {
        window_.InputShrank(path, sizeWhenOpened, bytesRead);
    });
}

void LoadRelay::FramesCutOff(std::int64_t count) {
    Enqueue([this, count] { window_.FramesCutOff(count); });
}

void LoadRelay::FramesDropped(std::int64_t stmDropped, std::int64_t avrDropped) {
    Enqueue([this, stmDropped, avrDropped] { window_.FramesDropped(stmDropped, avrDropped); });
}

void LoadRelay::FramesCounted(std::int64_t framesSeen, std::int64_t framesWithTelemetry) {
    Enqueue([this, framesSeen, framesWithTelemetry] { window_.FramesCounted(framesSeen, framesWithTelemetry); });
}

void LoadRelay::BytesRead(std::int64_t count) {
    // A block read: what it gave goes to the window now.
    EnqueueAndPost([this, count] { window_.BytesRead(count); });
}

} // namespace zelvora
