// The KISS state machine: cuts frames at FEND, undoes FESC escapes, tracks the
// command-9 time stamps, logs 82-byte frames as hex and hands frames with a
// telemetry signature to the decoders. It is fed the input in pieces of any
// size, as they come (a file read in blocks, a pipe, later a socket), and gives
// exactly what the same bytes give in one piece: a frame split across pieces,
// a FEND that ends a piece or an FESC whose partner opens the next piece change
// nothing.
//
// Frames counted (FramesCounted): every non-empty frame (after unescaping)
// except the command-9 time stamps; frames with telemetry: the 82-byte frames
// with a signature, kept or dropped. A time stamp of 82 bytes with a
// signature is decoded like any frame and then counts in both.
//
// Memory stays bounded whatever the input: a frame whose raw bytes (escapes
// still in) pass kMaxFrameBytes without a FEND is cut off there. Its first
// kMaxFrameBytes raw bytes are handled as the frame (the frame buffer takes its
// first 512 data bytes as for any frame, a command-9 frame sets the time from
// the kept bytes, it counts as one frame), the rest up to the next FEND is
// skipped, and FramesCutOff tells how many frames of the input were cut. No
// telemetry is lost: telemetry frames are 82 bytes long. Every frame up to the
// bound gives what it always gave.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reader_events.h"
#include "telemetry_state.h"
#include "time_text.h"

namespace zelvora {

// Sees each frame the reader cuts from its input just before the reader
// handles it. The live session puts its clock stamps before data frames and
// writes its log with it; file loads set none.
class KissFrameListener {
public:
    virtual ~KissFrameListener() = default;
    // raw: the bytes between the frame's FENDs, escapes still in, never empty
    // (a frame cut off at the bound: its first kMaxFrameBytes bytes).
    virtual void FrameArrives(std::span<const std::uint8_t> raw) = 0;
};

// Places frames' data bytes into the frame buffer only when it is read (by
// the decoders, or once the piece is done), not as each frame comes: a frame
// that a later, longer one covers whole (a time stamp before its telemetry
// frame) is never copied. Frames read where they lie in the piece being fed
// wait; any other is placed at once, after those waiting.
class LatePlacement {
public:
    void PieceBegins(std::span<const std::uint8_t> piece);
    // Places what waits: the piece's bytes are the caller's again.
    void PieceEnds(FrameBuffer& buffer);
    void Place(FrameBuffer& buffer, std::span<const std::uint8_t> data);
    // Places the waiting frames, oldest first.
    void PlaceWaiting(FrameBuffer& buffer);

private:
    std::uintptr_t pieceBegin_ = 0;
    std::uintptr_t pieceEnd_ = 0;
    // Oldest first, each longer (up to the 512 slots) than the one after it.
    std::array<std::span<const std::uint8_t>, 4> waiting_{};
    std::size_t count_ = 0;
};

class KissStreamReader {
public:
    // Raw bytes (escapes counted) a frame may take before it is cut off.
    static constexpr std::size_t kMaxFrameBytes = std::size_t{1} << 20;

    // Starts an input: the time stamp starts at 0 with every input, whatever
    // earlier inputs announced. Sends nothing yet.
    KissStreamReader(TelemetryState& state, ReaderEvents& events);
    KissStreamReader(const KissStreamReader&) = delete;
    KissStreamReader& operator=(const KissStreamReader&) = delete;

    // Takes the next piece of the input; frames it completes are handled at
    // once. After each frame the events are asked whether the load is to
    // stop; once they say so, nothing more is handled, in this piece or later.
    // The frame buffer holds every frame handled by the time the decoders
    // read it and when Feed returns; notifications sent in between may find
    // it a few frames behind (see LatePlacement).
    void Feed(const std::uint8_t* data, std::size_t size);
    bool Stopped() const { return stopped_; }

    // The input has ended (or a stop was asked for): a frame still open is
    // handled as it is unless the load stopped, then
    // FramesCutOff (when any), FramesDropped (when any) and FramesCounted are
    // sent. Busy and file-done notifications are the feeder's.
    void Finish();

    // The listener (or nullptr) sees every frame from here on.
    void SetFrameListener(KissFrameListener* listener) { listener_ = listener; }

    // Handles one whole frame that is not in the input (raw, escapes still
    // in) as if it stood there now; the listener does not see it. The
    // listener may call it to put a frame before the one it is shown.
    void InsertFrame(std::span<const std::uint8_t> raw);

    // Forgets a frame that the input opened and has not closed, unhandled,
    // and any bytes being skipped: what is fed next is read as the start of
    // an input (a connection lost part-way through a frame, then a new one).
    // True when a frame with at least one byte was forgotten.
    bool DropOpenFrame();

private:
    enum class Phase { Looking, InFrame, Skipping };

    // A frame cut from the input (raw, escapes still in): shown to the
    // listener, then handled. mayHoldEscapes is false only when a search
    // found no FESC in it.
    void HandleRaw(std::span<const std::uint8_t> raw, bool mayHoldEscapes);
    // The same without the listener.
    void HandleUnseen(std::span<const std::uint8_t> raw, bool mayHoldEscapes);
    // One unescaped frame: the command byte, then the data bytes.
    void Handle(std::span<const std::uint8_t> frame);
    void FeedPiece(const std::uint8_t* data, std::size_t size);
    void SetTime(const std::uint8_t* data, std::size_t count);

    TelemetryState& state_;
    ReaderEvents& events_;
    KissFrameListener* listener_ = nullptr;
    // The events take the hex-dump log's frames as bytes (TakesHexDumpFrames).
    const bool frontEndMakesLines_;
    Phase phase_ = Phase::Looking;
    bool stopped_ = false;
    // The raw bytes of a frame that an earlier piece opened and no FEND has
    // closed yet; empty while the open frame starts in the current piece.
    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> unescaped_;
    LatePlacement placement_;
    std::string line_;
    TimeTextCache timeCache_;
    std::int64_t stmDropped_ = 0;
    std::int64_t avrDropped_ = 0;
    std::int64_t framesSeen_ = 0;
    std::int64_t framesWithTelemetry_ = 0;
    std::int64_t framesCutOff_ = 0;
};

} // namespace zelvora
