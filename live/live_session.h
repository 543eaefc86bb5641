// A live session: KISS bytes from a TNC or a software decoder (over TCP, as
// they arrive, in pieces of any size) go into the one KISS state machine,
// KissStreamReader, so that they give exactly the frames, time texts,
// hex-dump lines and records that the same bytes give as a file. Front ends
// (the window's socket, the command-line decoder's socket loop) only move
// bytes in and tell when a connection is lost; the results come out as in a
// file load: the record tables of the TelemetryState and the ReaderEvents
// (HexDumpLine and RecordAdded as each frame is handled).
//
// Time: each connection starts as a file does. Until its source sends its
// first command-9 time stamp, the session puts a stamp of the clock's time
// before each data frame (any frame but a command-9 one) as the frame
// arrives, so those frames carry the computer's time (UTC) in the time text a
// stamp gives. From that stamp on, to the end of the connection, the
// source's stamps alone count: a source that sent stamps may be replaced by
// one that sends none, whose frames must not all take the old source's last
// stamp.
//
// The log (optional) receives each frame as it arrives, with the session's
// own stamps before the data frames while the source sends none: "Open
// Kissfile" on it later gives the same records and time texts.
//
// A lost connection: a frame it cut part-way is dropped, never handled nor
// logged (it is incomplete, and its bytes must not run into the next
// connection's); the next connection is read as the start of an input. A
// frame left open when the session ends is dropped the same way.
//
// The session never sends BusyBegins, BusyEnds or FileDone: nobody waits for
// it as for a load. Memory stays bounded as in a file load: the reader's frame
// bound and the record limit (state.MaxRecords()) apply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/kiss_stream_reader.h"
#include "core/reader_events.h"
#include "core/telemetry_state.h"
#include "export/file_writer.h"
#include "live/kiss_log_writer.h"
#include "live/wall_clock.h"

namespace zelvora {

class LiveSession final : private KissFrameListener {
public:
    // Bytes a front end should feed at once at most, so that it stays
    // responsive when a source floods it (any size works).
    static constexpr std::size_t kFeedSliceBytes = 64 * 1024;

    // Starts the session as "Open Kissfile" starts a load: both record tables
    // are emptied and the time is 0 until a stamp comes. An empty clock is
    // the computer's.
    LiveSession(TelemetryState& state, ReaderEvents& events, MillisClock clock = SystemClockMillis);
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;
    ~LiveSession() override;

    // Writes the log to path from here on; a file of that name is replaced,
    // appended to or left alone (the log then fails) as `existing` says. An
    // appended log reads back as the earlier sessions' frames, then this
    // one's, each data frame after its own stamp. On failure the session
    // goes on without a log.
    WriteResult StartLog(const std::string& path, ExistingFile existing, WriteFn writeFn = nullptr);
    // ok while the log takes every frame (or there is none); after its first
    // failed write it takes no more and this tells why.
    const WriteResult& LogStatus() const { return log_.Status(); }

    // The next bytes of the current connection. Frames they complete are
    // handled at once. Ignored after End().
    void Feed(std::span<const std::uint8_t> bytes);

    // The connection has ended (lost, or closed by the peer). A frame it cut
    // is dropped; bytes fed after this are the next connection's, stamped by
    // the clock until that connection's source sends a stamp.
    void ConnectionLost();

    // Ends the session: drops an open frame, closes the log, then sends
    // FramesCutOff (when any), FramesDropped (when any) and FramesCounted for
    // the whole session. Called by the destructor when not called before.
    void End();

    // True when the current connection has brought a whole frame (a good
    // connection: the reconnect schedule starts afresh after it).
    bool ConnectionBroughtFrames() const { return connectionFrames_; }
    // Frames cut part-way by lost connections, and dropped.
    std::int64_t FramesCutByLostConnections() const { return framesCutByLoss_; }

private:
    void FrameArrives(std::span<const std::uint8_t> raw) override;

    KissStreamReader reader_;
    MillisClock clock_;
    KissLogWriter log_;
    bool sourceStamps_ = false; // once this connection's source has sent a command-9 time stamp
    bool connectionFrames_ = false;
    bool ended_ = false;
    std::int64_t framesCutByLoss_ = 0;
};

} // namespace zelvora
