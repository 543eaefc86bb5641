#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/kiss_reader.h"
#include "core/time_text.h"
#include "live/live_session.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/kiss_pieces.h"
#include "tests/support/recording_events.h"
#include "tests/support/temp_folder.h"

namespace zelvora {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame82;
using testing::KissLog;
using testing::PieceSizes;
using testing::StateText;
using testing::TelemetryFrame;

// The reader's notifications, and the records as they are made.
struct LiveRecorder : testing::RecordingEvents {
    std::vector<std::string> recordsAdded;
    void RecordAdded(FrameKind kind, int n) override {
        recordsAdded.push_back((kind == FrameKind::Stm ? "stm " : "avr ") + std::to_string(n));
    }
};

Bytes ReadInput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A command-9 frame of the stamp, as a source sends it.
Bytes StampFrame(std::uint64_t millis) {
    Bytes frame{9};
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(millis >> shift));
    return frame;
}

// A pass as Dire Wolf sends it: no time stamps; STM32 and AVR frames, one
// with both signatures, one with none, a short frame, escapes inside.
Bytes UnstampedPass() {
    Bytes both = Frame82(0x00, 1, testing::SignatureBytes(FrameKind::Stm));
    const Bytes avr = testing::SignatureBytes(FrameKind::Avr);
    std::copy(avr.begin(), avr.end(), both.begin() + 40);
    Bytes escapes = TelemetryFrame(FrameKind::Stm);
    escapes[60] = 0xC0;
    escapes[61] = 0xDB;
    return KissLog({TelemetryFrame(FrameKind::Stm), TelemetryFrame(FrameKind::Avr), both, Frame82(0x00),
                    Bytes{0x00, 0x42, 0x43}, escapes, TelemetryFrame(FrameKind::Avr)});
}

struct Outcome {
    std::unique_ptr<TelemetryState> state = std::make_unique<TelemetryState>();
    LiveRecorder events;
};

// Runs a session over the connections' bytes, fed in pieces of the given
// sizes, the connection lost between them; the clock's reading is fixed.
std::unique_ptr<Outcome> RunSession(const std::vector<Bytes>& connections, PieceSizes sizes,
                                    MillisClock clock = [] { return std::uint64_t{0}; },
                                    const std::string& logPath = {}) {
    auto outcome = std::make_unique<Outcome>();
    LiveSession session(*outcome->state, outcome->events, std::move(clock));
    if (!logPath.empty()) {
        EXPECT_TRUE(session.StartLog(logPath, ExistingFile::Replace).ok);
    }
    for (const Bytes& bytes : connections) {
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t piece = std::min(sizes.Next(), bytes.size() - done);
            session.Feed({bytes.data() + done, piece});
            done += piece;
        }
        session.ConnectionLost();
    }
    session.End();
    return outcome;
}

std::unique_ptr<Outcome> LoadAsFile(const Bytes& bytes) {
    auto outcome = std::make_unique<Outcome>();
    ReadKissBytes(*outcome->state, bytes.data(), bytes.size(), outcome->events);
    return outcome;
}

// Records, counts and time without the frame buffer: a session's own stamps
// place their bytes in slots 1..8, as they do when its log is loaded.
std::string RecordsText(const TelemetryState& state) {
    const std::string text = StateText(state);
    return text.substr(0, text.find("slots"));
}

// What a file load sends that a session does not: a session is no load.
std::vector<std::string> WithoutLoadFrame(const testing::RecordingEvents& events) {
    std::vector<std::string> kept;
    for (const std::string& entry : events.log)
        if (entry != "busy begins" && entry != "busy ends" && entry != "file done") kept.push_back(entry);
    return kept;
}

struct PassCase {
    const char* what;
    std::string path; // empty: UnstampedPass()
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.what; }

class LivePass : public ::testing::TestWithParam<PassCase> {
protected:
    Bytes Pass() const {
        if (GetParam().path.empty()) return UnstampedPass();
        EXPECT_TRUE(std::filesystem::exists(GetParam().path)) << GetParam().path;
        return ReadInput(GetParam().path);
    }
};

// Pieces of one byte, of a few bytes (FENDs and escapes split every way) and
// of socket-sized reads give what the file load of the same bytes gives.
TEST_P(LivePass, InPiecesGivesWhatTheFileGives) {
    const Bytes pass = Pass();
    ASSERT_FALSE(pass.empty());
    const auto file = LoadAsFile(pass);
    ASSERT_GT(file->state->Count(FrameKind::Stm), 0);
    for (const std::size_t maxPiece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE("pieces up to " + std::to_string(maxPiece));
        const auto live = RunSession({pass}, PieceSizes(maxPiece, 12345));
        EXPECT_EQ(RecordsText(*live->state), RecordsText(*file->state));
        EXPECT_EQ(live->events.hexLines, file->events.hexLines);
        EXPECT_EQ(WithoutLoadFrame(live->events), WithoutLoadFrame(file->events));
        EXPECT_EQ(live->events.recordsAdded, file->events.recordsAdded);
    }
}

// The log of a session, loaded as a file, gives every record, time text and
// hex-dump line the session gave, and the same frame buffer: the session's
// own stamps are in it. The clock ticks, so every unstamped frame's time differs.
TEST_P(LivePass, LogLoadsToTheSessionsRecords) {
    testing::TempFolder folder;
    const std::string logPath = folder / "live.kss";
    std::uint64_t now = 1716913177000; // 28.05.2024 16:19:37
    const auto live = RunSession({Pass()}, PieceSizes(300, 7), [&now] { return now += 1234; }, logPath);
    const auto reloaded = LoadAsFile(ReadInput(logPath));
    EXPECT_EQ(StateText(*reloaded->state), StateText(*live->state));
    EXPECT_EQ(reloaded->events.hexLines, live->events.hexLines);
    EXPECT_EQ(WithoutLoadFrame(reloaded->events), WithoutLoadFrame(live->events));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LivePass,
    ::testing::Values(PassCase{"gr_satellites_stamps_every_frame",
                               std::string(ZELVORA_TEST_FIXTURES) + "/gr-satellites-kiss-file-sink.kss"},
                      PassCase{"sample_pass", std::string(ZELVORA_SOURCE_DIR) + "/samples/pass-2020-07-21.kss"},
                      PassCase{"unstamped_source", ""}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.what); });

// A source that sends stamps writes the log it would write itself: frame by
// frame, nothing added (gr-satellites' own file sink wrote the fixture).
TEST(LiveLog, StampedSourceIsLoggedAsItSentTheFrames) {
    const Bytes pass = ReadInput(std::string(ZELVORA_TEST_FIXTURES) + "/gr-satellites-kiss-file-sink.kss");
    testing::TempFolder folder;
    RunSession({pass}, PieceSizes(1, 3), [] { return std::uint64_t{42}; }, folder / "live.kss");
    EXPECT_EQ(ReadInput(folder / "live.kss"), pass);
}

// Frames before the source's first stamp carry the clock's time as each
// arrives; from that stamp on the source's stamps alone count, also for a
// frame it sends without one. A command-9 frame without data bytes is no
// stamp: it sets no time, and the clock goes on stamping.
TEST(LiveClock, StampsFramesUntilTheSourceSendsAStamp) {
    const std::uint64_t sourceStamp = 1590000000123; // 20.05.2020 18:40:00.123
    const Bytes emptyStamp{9};
    const Bytes pass = KissLog({emptyStamp, TelemetryFrame(FrameKind::Stm), Frame82(0x00), TelemetryFrame(FrameKind::Stm),
                                StampFrame(sourceStamp), TelemetryFrame(FrameKind::Stm),
                                TelemetryFrame(FrameKind::Stm)});
    std::vector<std::uint64_t> readings;
    std::uint64_t now = 1716913177000;
    auto outcome = RunSession({pass}, PieceSizes(5, 99), [&] {
        readings.push_back(now += 1001);
        return now;
    });
    // One reading for each of the three data frames before the stamp.
    ASSERT_EQ(readings.size(), 3u);
    const TelemetryState& state = *outcome->state;
    ASSERT_EQ(state.Count(FrameKind::Stm), 4);
    EXPECT_EQ(state.Record(FrameKind::Stm, 1).rxTime, TimeTextFromMillis(readings[0]));
    EXPECT_EQ(state.Record(FrameKind::Stm, 2).rxTime, TimeTextFromMillis(readings[2]));
    EXPECT_EQ(state.Record(FrameKind::Stm, 3).rxTime, "20.05.2020 18:40:00.123");
    EXPECT_EQ(state.Record(FrameKind::Stm, 4).rxTime, "20.05.2020 18:40:00.123");
    // The frame without a signature got its stamp too: its dump line shows it.
    ASSERT_EQ(outcome->events.hexLines.size(), 5u);
    EXPECT_EQ(outcome->events.hexLines[1].substr(0, 23), TimeTextFromMillis(readings[1]));
}

// A source that sent stamps, replaced by one that sends none: the new
// connection's frames take the clock's time, not the old source's last
// stamp, and the log reads back the same.
TEST(LiveClock, EachConnectionStampsByTheClockUntilItsSourceSendsAStamp) {
    const Bytes stamped = KissLog({StampFrame(1590000000123), TelemetryFrame(FrameKind::Stm)});
    const Bytes unstamped = KissLog({TelemetryFrame(FrameKind::Stm), TelemetryFrame(FrameKind::Stm)});
    std::uint64_t now = 1716913177000;
    testing::TempFolder folder;
    const auto live = RunSession({stamped, unstamped, stamped}, PieceSizes(7, 3), [&now] { return now += 1001; },
                                 folder / "live.kss");
    const TelemetryState& state = *live->state;
    ASSERT_EQ(state.Count(FrameKind::Stm), 4);
    EXPECT_EQ(state.Record(FrameKind::Stm, 1).rxTime, "20.05.2020 18:40:00.123");
    EXPECT_EQ(state.Record(FrameKind::Stm, 2).rxTime, TimeTextFromMillis(1716913178001));
    EXPECT_EQ(state.Record(FrameKind::Stm, 3).rxTime, TimeTextFromMillis(1716913179002));
    EXPECT_EQ(state.Record(FrameKind::Stm, 4).rxTime, "20.05.2020 18:40:00.123");
    EXPECT_EQ(StateText(*LoadAsFile(ReadInput(folder / "live.kss"))->state), StateText(state));
}

// Stamp bytes that are FEND or FESC are escaped in the frame the session
// makes, so the reader and a later load of the log read the same time.
TEST(LiveClock, StampBytesThatAreFendOrFescKeepTheirTime) {
    const std::uint64_t millis = 0x0000'01C0'DBC0'DBDBull; // a date in 2031
    const auto outcome = RunSession({KissLog({TelemetryFrame(FrameKind::Stm)})}, PieceSizes(1, 1),
                                    [millis] { return millis; });
    ASSERT_EQ(outcome->state->Count(FrameKind::Stm), 1);
    EXPECT_EQ(outcome->state->Record(FrameKind::Stm, 1).rxTime, TimeTextFromMillis(millis));
    EXPECT_NE(TimeTextFromMillis(millis), kUnformableTimeText);
}

struct LossCase {
    const char* what;
    Bytes firstConnectionEnd; // what the first connection sent after a whole frame
};
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.what; }

Bytes FirstBytes(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

class LiveConnectionLost : public ::testing::TestWithParam<LossCase> {};

// Whatever the lost connection left open, the next connection's frames are
// read from their first FEND: none is glued onto the old bytes or skipped
// with them, and a cut frame is neither decoded nor logged.
TEST_P(LiveConnectionLost, NextConnectionStartsAfresh) {
    const Bytes stamp = StampFrame(1716913177000);
    const Bytes first = Concat({KissLog({stamp, TelemetryFrame(FrameKind::Stm)}), GetParam().firstConnectionEnd});
    // Its own stamps, so that a stamp lost with the old bytes would show in the times.
    const Bytes second = KissLog({StampFrame(1716913178500), TelemetryFrame(FrameKind::Avr),
                                  StampFrame(1716913179250), TelemetryFrame(FrameKind::Stm)});
    testing::TempFolder folder;
    for (const std::size_t maxPiece : {std::size_t{1}, std::size_t{64}}) {
        SCOPED_TRACE("pieces up to " + std::to_string(maxPiece));
        const auto live = RunSession({first, second}, PieceSizes(maxPiece, 5), {}, folder / "live.kss");
        const auto expected = LoadAsFile(Concat({KissLog({stamp, TelemetryFrame(FrameKind::Stm)}), second}));
        EXPECT_EQ(StateText(*live->state), StateText(*expected->state));
        EXPECT_EQ(live->events.hexLines, expected->events.hexLines);
        EXPECT_EQ(WithoutLoadFrame(live->events), WithoutLoadFrame(expected->events));
        const auto reloaded = LoadAsFile(ReadInput(folder / "live.kss"));
        EXPECT_EQ(StateText(*reloaded->state), StateText(*live->state));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveConnectionLost,
    ::testing::Values(
        LossCase{"half_a_telemetry_frame", Concat({Bytes{0xC0}, FirstBytes(TelemetryFrame(FrameKind::Stm), 40)})},
        LossCase{"frame_cut_after_an_escape", Bytes{0xC0, 0x00, 0x55, 0xDB}},
        LossCase{"opening_fend_alone", Bytes{0xC0}},
        LossCase{"garbage_without_fend", Bytes{0x01, 0x02, 0x03}},
        LossCase{"nothing_open", Bytes{}}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.what); });

// A session's record limit works as in a file load: the frames beyond it are
// counted as dropped when the session ends, and no record is announced for them.
TEST(LiveSession, RecordLimitAppliesAsInAFileLoad) {
    TelemetryState state;
    state.SetMaxRecords(2);
    LiveRecorder events;
    {
        LiveSession session(state, events, [] { return std::uint64_t{0}; });
        const Bytes pass = KissLog({TelemetryFrame(FrameKind::Stm), TelemetryFrame(FrameKind::Stm),
                                    TelemetryFrame(FrameKind::Stm), TelemetryFrame(FrameKind::Avr)});
        session.Feed(pass);
        EXPECT_EQ(events.CountOf("dropped"), 0); // told once, at the end
    } // the session ends with its object
    EXPECT_EQ(state.Count(FrameKind::Stm), 2);
    EXPECT_EQ(events.recordsAdded, (std::vector<std::string>{"stm 1", "stm 2", "avr 1"}));
    EXPECT_EQ(events.Without("hex"), (std::vector<std::string>{"dropped 1 0", "counted 4 4"}));
}

// A new session empties both tables, as "Open Kissfile" does, and a frame
// left open at its end is dropped, not decoded as a file's last frame would be.
TEST(LiveSession, StartsWithEmptyTablesAndDropsAFrameOpenAtTheEnd) {
    TelemetryState state;
    LiveRecorder events;
    ReadKissBytes(state, KissLog({TelemetryFrame(FrameKind::Stm)}).data(), KissLog({TelemetryFrame(FrameKind::Stm)}).size(), events);
    ASSERT_EQ(state.Count(FrameKind::Stm), 1);
    LiveSession session(state, events);
    EXPECT_EQ(state.Count(FrameKind::Stm), 0);
    const Bytes unclosed = Concat({Bytes{0xC0}, TelemetryFrame(FrameKind::Stm)});
    session.Feed(unclosed);
    session.End();
    EXPECT_EQ(state.Count(FrameKind::Stm), 0);
    EXPECT_EQ(session.FramesCutByLostConnections(), 1);
    session.Feed(KissLog({TelemetryFrame(FrameKind::Stm)})); // after the end: ignored
    EXPECT_EQ(state.Count(FrameKind::Stm), 0);
}

long FailingWrite(int, const void*, unsigned long) {
    errno = ENOSPC;
    return -1;
}

// A log that cannot be written is told, and the session goes on decoding.
TEST(LiveLog, FailuresAreToldAndDecodingGoesOn) {
    testing::TempFolder folder;
    testing::WriteBytes(folder / "file", "x");
    TelemetryState state;
    LiveRecorder events;
    {
        LiveSession session(state, events);
        const WriteResult below = session.StartLog(folder / "file" + "/live.kss", ExistingFile::Refuse);
        EXPECT_FALSE(below.ok);
        EXPECT_NE(below.error.find("live.kss"), std::string::npos) << below.error;
    }
    LiveSession session(state, events);
    ASSERT_TRUE(session.StartLog(folder / "full.kss", ExistingFile::Refuse, FailingWrite).ok);
    EXPECT_TRUE(session.LogStatus().ok);
    session.Feed(KissLog({TelemetryFrame(FrameKind::Stm), TelemetryFrame(FrameKind::Stm)}));
    EXPECT_FALSE(session.LogStatus().ok);
    EXPECT_EQ(session.LogStatus().reason, std::strerror(ENOSPC));
    EXPECT_NE(session.LogStatus().error.find("full.kss"), std::string::npos);
    EXPECT_EQ(state.Count(FrameKind::Stm), 2);
}

// A good connection is one that brought a whole frame: only then does the
// reconnect schedule start afresh.
TEST(LiveSession, ConnectionBroughtFramesOnlyAfterAWholeFrame) {
    TelemetryState state;
    LiveRecorder events;
    LiveSession session(state, events);
    session.Feed(Bytes{0xC0, 0x00, 0x01});
    EXPECT_FALSE(session.ConnectionBroughtFrames());
    session.Feed(Bytes{0xC0});
    EXPECT_TRUE(session.ConnectionBroughtFrames());
    session.ConnectionLost();
    EXPECT_FALSE(session.ConnectionBroughtFrames());
    session.Feed(Bytes{0xC0, 0xC0}); // an empty frame is no frame
    EXPECT_FALSE(session.ConnectionBroughtFrames());
}

} // namespace
} // namespace zelvora
