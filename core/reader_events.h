// What a reader tells its front end while it reads a file. The window and the
// command-line decoder each implement this; readers never touch a widget and
// never raise errors to their caller.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "frame_kind.h"

namespace zelvora {

// A frame of telemetry length as the reader handled it: for a store that keeps
// every telemetry frame (the mission archive), which decodes the bytes again
// when it is read. stm and avr tell which records it made (or would have
// made, had its table not been full).
struct DecodedFrame {
    std::string_view rxTime;            // the reception time text its records took
    std::span<const std::uint8_t> data; // slots 1..kTelemetryDataBytes as the decoders read them
    std::optional<std::uint8_t> command; // the KISS command byte; none for a SatNOGS line
    bool stm = false;                   // the signatures it carries
    bool avr = false;
};

class ReaderEvents {
public:
    virtual ~ReaderEvents() = default;

    virtual void BusyBegins() {}
    virtual void BusyEnds() {}
    // One hex-dump log line, ending with CR LF (KISS reader, 82-byte frames).
    virtual void HexDumpLine(std::string_view /*line*/) {}
    // True when the front end takes the hex-dump log's frames as bytes
    // (HexDumpFrame) instead of as lines (HexDumpLine): it makes the lines
    // elsewhere (the command-line decoder, on a thread of its own) or does
    // not want them. Asked once, when a KISS reader starts an input.
    virtual bool TakesHexDumpFrames() const { return false; }
    // What a HexDumpLine would carry, not yet made into text: the time text
    // that starts the line and the frame's bytes (WriteHexDumpLine makes the
    // line). Both are valid during the call only. Sent in HexDumpLine's place.
    virtual void HexDumpFrame(std::string_view /*rxTime*/, std::span<const std::uint8_t> /*frame*/) {}
    // Record n of the kind's table has been made (KISS reader), so a front
    // end can show or write it while the input goes on (a live session).
    // Sent once the frame that made it is decoded whole: a frame with both
    // signatures has made both records by then (STM32 told first).
    virtual void RecordAdded(FrameKind /*kind*/, int /*n*/) {}
    // A frame has been handled, after its records' RecordAdded: the KISS
    // reader sends every 82-byte frame (those the hex-dump log shows, with a
    // signature or without), the SatNOGS reader every line with a signature.
    // Valid during the call only.
    virtual void TelemetryFrameDecoded(const DecodedFrame& /*frame*/) {}
    // One source-summary line, ending with CR LF (SatNOGS reader).
    virtual void SummaryLine(std::string_view /*line*/) {}
    // Load progress for the record counter (SatNOGS reader).
    virtual void Progress(std::int64_t /*value*/) {}
    // Sent last for every file: select field 1 and refresh the record view.
    virtual void FileDone() {}
    // Let pending window events run once (SatNOGS reader, every 100th line).
    virtual void RunPendingEvents() {}
    // True when the load is to stop (the user stopped it, or the window is
    // closing). The window asks for the stop from another thread than the
    // reader's, so an implementation answers thread-safely. The KISS reader
    // asks after every frame, the SatNOGS reader right after each
    // RunPendingEvents; the reader then handles no further frame or line and
    // ends the file as usual (dropped and counted frames, busy ends, file done).
    virtual bool StopRequested() const { return false; }
    // A descriptor that becomes readable when StopRequested turns true, so a
    // reader waiting for the next bytes of a quiet input (a FIFO, a pipe)
    // wakes at once; -1 when the front end has none (the reader then sees the
    // stop after its next read).
    virtual int StopDescriptor() const { return -1; }
    // Bytes of the input taken since the last notification, so that a front
    // end can show how far a load has come. KISS: after each block read;
    // SatNOGS: the text decoded at each pending-events point, and the rest when
    // the file ends. A file's notifications add up to the bytes it was read
    // for (up to a stop, or a read error).
    virtual void BytesRead(std::int64_t /*count*/) {}
    // The input could not be opened or read (a directory counts as unreadable).
    // The reader still finishes the file as an empty one. The KISS reader,
    // which reads as the bytes come, also sends it when a read fails part-way,
    // after what the bytes before the failure gave.
    virtual void InputUnreadable(std::string_view /*path*/, std::string_view /*reason*/) {}
    // A regular file ended before the size it had when it was opened, or is
    // now shorter than what was read of it: another program truncated or
    // rotated it meanwhile, and what it held beyond bytesRead is not in this
    // load. Sent after what was read, before FileDone.
    virtual void InputShrank(std::string_view /*path*/, std::int64_t /*sizeWhenOpened*/, std::int64_t /*bytesRead*/) {}
    // The input (a pipe, a FIFO, a terminal) has no more bytes ready for now:
    // what the front end made of the bytes so far can go out, so that a
    // follower sees each frame's line while the reader waits for the next.
    virtual void InputWaits() {}
    // KISS frames that passed the reader's bound without a FEND and were cut
    // off there (see KissStreamReader); sent once per file, before
    // FramesDropped, and only when a frame was cut.
    virtual void FramesCutOff(std::int64_t /*count*/) {}
    // Frames of each kind that found their table full; sent once per file,
    // before busy ends, and only when something was dropped.
    virtual void FramesDropped(std::int64_t /*stmDropped*/, std::int64_t /*avrDropped*/) {}
    // Sent once per file, after FramesDropped and before busy ends, also for
    // an empty or unreadable file (0, 0): how many frames the file held and
    // how many of them carried a telemetry signature (kept or dropped), so a
    // front end can say that a file held no telemetry.
    // KISS: every non-empty frame but the command-9 time stamps (an 82-byte
    // time stamp that carries a signature is decoded, and counts as a frame).
    // SatNOGS: every decoded line (duplicates removed, up to a requested
    // stop) that holds a payload after character 20, a lone CR not counted.
    virtual void FramesCounted(std::int64_t /*framesSeen*/, std::int64_t /*framesWithTelemetry*/) {}
};

} // namespace zelvora
