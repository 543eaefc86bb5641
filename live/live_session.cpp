/*
 * Feeds connection bytes into a KissStreamReader and listens to it: each whole frame passes
 * FrameArrives before the reader handles it, where the session picks whether to insert a clock
 * stamp and what to log. ConnectionLost and End both drop and count a part-way frame.
 */
#include "live/live_session.h"

#include <array>

#include "core/kiss_framing.h"
#include "intake/open_command.h"

namespace zelvora {

LiveSession::LiveSession(TelemetryState& state, ReaderEvents& events, MillisClock clock)
    : reader_(state, events), clock_(clock ? std::move(clock) : MillisClock(SystemClockMillis)) {
    ResetCountsForOpen(state, OpenKind::Kiss);
    reader_.SetFrameListener(this);
}

LiveSession::~LiveSession() { End(); }

WriteResult LiveSession::StartLog(const std::string& path, ExistingFile existing, WriteFn writeFn) {
    return log_.Open(path, existing, writeFn);
}

void LiveSession::Feed(std::span<const std::uint8_t> bytes) {
    if (ended_) return;
    reader_.Feed(bytes.data(), bytes.size());
}

void LiveSession::ConnectionLost() {
    if (ended_) return;
    if (reader_.DropOpenFrame()) ++framesCutByLoss_;
    // Clearing both flags makes the next connection clock-stamped until its own source sends a
    // stamp.
    connectionFrames_ = false;
    sourceStamps_ = false;
}

void LiveSession::End() {
    if (ended_) return;
    if (reader_.DropOpenFrame()) ++framesCutByLoss_;
    log_.Close();
    reader_.Finish();
    // Set last, so later End calls, the destructor's included, and any Feed return at once.
    ended_ = true;
}

// Runs inside the reader, just before it handles the frame.
void LiveSession::FrameArrives(std::span<const std::uint8_t> raw) {
    connectionFrames_ = true;
    // A lone 0x09 frame (size 1) is logged as it came but leaves sourceStamps_ unset, so the
    // frames after it are still clock-stamped.
    const bool timeStamp = raw.front() == kTimeStampCommand;
    // A command-9 frame with data bytes sets the reader's time; one without sets nothing.
    if (timeStamp && raw.size() >= 2) sourceStamps_ = true;
    if (timeStamp || sourceStamps_) {
        const std::array<std::span<const std::uint8_t>, 1> frames{raw};
        log_.WriteFrames(frames);
        return;
    }
    // The stamp reaches the reader before raw and the log just ahead of it, so reloading the log
    // gives the same times.
    const std::vector<std::uint8_t> stamp = KissTimeStampFrame(clock_());
    reader_.InsertFrame(stamp);
    const std::array<std::span<const std::uint8_t>, 2> frames{std::span<const std::uint8_t>(stamp), raw};
    log_.WriteFrames(frames);
}

} // namespace zelvora
