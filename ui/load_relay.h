// The readers' side of a load that runs on a thread of its own. The readers
// tell the relay what they read; it hands that on to the window's events on
// the user-interface thread, in the order it was told, collecting hex-dump
// lines into large pieces on the way. At the end of every file and at the
// readers' pending-events points the reader's thread waits until the window
// has handled everything told so far: the window reads the telemetry state
// only there and after the load, never while a reader writes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/input_blocks.h"
#include "core/reader_events.h"

class QObject;

namespace zelvora {

class LoadRelay final : public ReaderEvents, public std::enable_shared_from_this<LoadRelay> {
public:
    // Hex-dump text collected before it is handed on, and the text handed
    // on but not yet taken by the window before the reader waits for it.
    static constexpr std::size_t kHandOnBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMostQueuedBytes = std::size_t{64} << 20;
    // How long one turn of the window's thread hands on notifications.
    static constexpr int kDrainMilliseconds = 20;

    // `window` is called on the thread of `context`, the window's.
    LoadRelay(ReaderEvents& window, QObject* context);

    // ---- on the reader's thread ----
    void BusyBegins() override;
    void BusyEnds() override;
    void HexDumpLine(std::string_view line) override;
    void SummaryLine(std::string_view line) override;
    void Progress(std::int64_t value) override;
    void FileDone() override;
    void RunPendingEvents() override;
    void InputUnreadable(std::string_view path, std::string_view reason) override;
    void InputShrank(std::string_view path, std::int64_t sizeWhenOpened, std::int64_t bytesRead) override;
    void FramesCutOff(std::int64_t count) override;
    void FramesDropped(std::int64_t stmDropped, std::int64_t avrDropped) override;
    void FramesCounted(std::int64_t framesSeen, std::int64_t framesWithTelemetry) override;
    void BytesRead(std::int64_t count) override;

    // Runs `work` on the window's thread after everything told before it.
    void Enqueue(std::function<void()> work);
    // Waits until the window has handled everything told so far.
    void Sync();

    // ---- on any thread ----
    // Also wakes a reader that waits for the next bytes of a quiet input.
    void RequestStop();
    bool StopRequested() const override { return stop_.load(std::memory_order_acquire); }
    int StopDescriptor() const override { return stopSignal_.Descriptor(); }
    // The window is going away: nothing more runs on its thread, the reader
    // is asked to stop and no longer waits for the window.
    void Abandon();

private:
    // Puts collected text and progress into the queue; the lock is held.
    void QueueCollectedLocked();
    // Makes sure a drain is on its way to the window's thread; the lock is held.
    void PostLocked();
    void Drain(); // the window's thread
    void EnqueueAndPost(std::function<void()> work);
    // Queues work after what was collected; false once abandoned. The lock is held.
    bool EnqueueLocked(std::function<void()> work);

    ReaderEvents& window_;
    QObject* context_;
    std::atomic<bool> stop_{false};
    StopSignal stopSignal_;

    std::mutex mutex_;
    std::condition_variable drained_;
    struct Step {
        std::function<void()> run;
        std::size_t hexDumpBytes = 0;
    };
    std::vector<Step> queue_;
    std::size_t queuedBytes_ = 0; // hex-dump text in the queue
    bool drainPosted_ = false;
    bool abandoned_ = false;
    std::uint64_t queued_ = 0;  // steps queued since the start
    std::uint64_t handled_ = 0; // of them, steps the window has run

    // The reader's thread only.
    std::string collectedHexDump_;
    std::optional<std::int64_t> collectedProgress_;
};

} // namespace zelvora
