#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/input_blocks.h"
#include "core/kiss_reader.h"
#include "core/kiss_stream_reader.h"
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
using testing::RecordingEvents;
using testing::StateText;
using testing::TelemetryFrame;

constexpr std::size_t kBound = KissStreamReader::kMaxFrameBytes;

struct Result {
    std::vector<std::string> log;
    std::string state;
    std::unique_ptr<TelemetryState> telemetry = std::make_unique<TelemetryState>();
};

Result ReadWhole(const Bytes& bytes) {
    Result result;
    RecordingEvents events;
    ReadKissBytes(*result.telemetry, bytes.data(), bytes.size(), events);
    result.log = events.log;
    result.state = StateText(*result.telemetry);
    return result;
}

Result ReadPieces(const Bytes& bytes, PieceSizes sizes) {
    Result result;
    RecordingEvents events;
    testing::ReadKissInPieces(*result.telemetry, bytes.data(), bytes.size(), events, sizes);
    result.log = events.log;
    result.state = StateText(*result.telemetry);
    return result;
}

// Reads the bytes whole, then in pieces of one byte and of random sizes up to
// each bound given, expecting the same notifications and state every time.
Result ExpectSameInPieces(const Bytes& bytes, const std::string& name, std::initializer_list<std::size_t> maxPieces) {
    Result whole = ReadWhole(bytes);
    for (const std::size_t maxPiece : maxPieces) {
        for (const std::uint32_t seed : {1u, 77u}) {
            if (maxPiece == 1 && seed != 1) break; // one-byte pieces are the same for every seed
            const Result pieces = ReadPieces(bytes, PieceSizes(maxPiece, seed));
            EXPECT_EQ(pieces.log, whole.log) << name << ", pieces of up to " << maxPiece << ", seed " << seed;
            EXPECT_EQ(pieces.state, whole.state) << name << ", pieces of up to " << maxPiece << ", seed " << seed;
        }
    }
    return whole;
}

Bytes FileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A frame of `length` raw bytes: the command byte, then data bytes counting
// up from 1 (never FEND or FESC), so that the slots show which bytes were kept.
Bytes LongFrame(std::uint8_t command, std::size_t length) {
    Bytes frame(length);
    frame[0] = command;
    for (std::size_t i = 1; i < length; ++i) frame[i] = static_cast<std::uint8_t>(1 + i % 150);
    return frame;
}

// The fuzz corpus holds the strangest logs found so far; the sample is a real pass.
TEST(KissStreamReader, CorpusAndSampleGiveTheSameInAnyPieces) {
    const std::filesystem::path source(ZELVORA_SOURCE_DIR);
    std::vector<std::filesystem::path> files = {source / "samples" / "pass-2020-07-21.kss"};
    for (const auto& entry : std::filesystem::directory_iterator(source / "fuzz" / "corpus" / "fuzz_kiss_reader"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    ASSERT_GT(files.size(), 10u);
    for (const auto& file : files) {
        const Bytes bytes = FileContents(file);
        ExpectSameInPieces(bytes, file.filename().string(), {1, 5, 300});
    }
    // The sample holds telemetry, so the comparisons above compared records.
    EXPECT_GT(ReadWhole(FileContents(files[0])).telemetry->Count(FrameKind::Stm), 0);
}

// Every place where one piece can end and the next begin: after a FEND that
// closes or opens a frame, between an FESC and its partner, after a lone FESC,
// inside a signature, in bytes skipped between frames.
TEST(KissStreamReader, EverySplitIntoTwoPiecesGivesTheWholeResult) {
    const Bytes stamp = {0x09, 0x00, 0x00, 0x01, 0x74, 0x87, 0x6E, 0x80, 0x7B};
    const Bytes escapes = Frame82(0x00, 1, {0xC0, 0xDB, 0xC0, 0x41, 0xDB});
    Bytes loneEscapeAtEnd = Frame82(0x00, 1, testing::SignatureBytes(FrameKind::Avr));
    loneEscapeAtEnd.back() = 0xDB;
    const Bytes log = Concat({{0x33, 0xC0, 0xC0},
                              KissLog({stamp, TelemetryFrame(FrameKind::Stm), escapes}),
                              {0x44, 0xC0, 0xC0, 0x00, 0xDB, 0x41, 0xC0},
                              KissLog({loneEscapeAtEnd, {0x09, 0x05, 0xDB, 0xDD}}),
                              {0xC0},
                              TelemetryFrame(FrameKind::Avr)});
    const Result whole = ReadWhole(log);
    ASSERT_EQ(std::count(whole.log.begin(), whole.log.end(), std::string("busy ends")), 1);
    ASSERT_EQ(whole.telemetry->Count(FrameKind::Stm), 1);
    ASSERT_EQ(whole.telemetry->Count(FrameKind::Avr), 2); // the last one cut by the end of the input
    for (std::size_t split = 0; split <= log.size(); ++split) {
        Result pieces;
        RecordingEvents events;
        events.BusyBegins();
        KissStreamReader reader(*pieces.telemetry, events);
        reader.Feed(log.data(), split);
        reader.Feed(log.data() + split, log.size() - split);
        reader.Finish();
        events.BusyEnds();
        events.FileDone();
        ASSERT_EQ(events.log, whole.log) << "split at " << split;
        ASSERT_EQ(StateText(*pieces.telemetry), whole.state) << "split at " << split;
    }
}

// A log file several read blocks long: frames, escape pairs and a frame cut
// at the bound lie across the block edges, and the file read from disk gives
// what its bytes give in memory.
TEST(KissStreamReader, ALogFileOfSeveralBlocksGivesWhatItsBytesGive) {
    Bytes log;
    Bytes escaped = Frame82(0x00, 1, testing::SignatureBytes(FrameKind::Avr));
    escaped[60] = 0xC0;
    escaped[61] = 0xDB;
    for (std::uint32_t i = 0; log.size() < 9 * (std::size_t{1} << 20); ++i) {
        const Bytes stamp = {0x09, 0x00, 0x00, 0x01, 0x74, static_cast<std::uint8_t>(i >> 16),
                             static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0xDB};
        const Bytes frames = KissLog({stamp, TelemetryFrame(FrameKind::Stm), escaped});
        log.insert(log.end(), frames.begin(), frames.end());
        if (i == 20000) {
            const Bytes longFrame = KissLog({LongFrame(0x00, kBound + kBound / 2)});
            log.insert(log.end(), longFrame.begin(), longFrame.end());
        }
    }
    ASSERT_GT(log.size(), 2 * InputBlocks::kBlockBytes);
    testing::TempFolder folder;
    const std::string path = folder / "long.kss";
    testing::WriteBytes(path, std::string(log.begin(), log.end()));

    const Result inMemory = ReadWhole(log);
    Result fromFile;
    RecordingEvents events;
    ReadKissLog(*fromFile.telemetry, path, events);
    EXPECT_EQ(events.log, inMemory.log);
    EXPECT_EQ(StateText(*fromFile.telemetry), inMemory.state);
    EXPECT_EQ(events.CountOf("cut off 1"), 1);
    EXPECT_EQ(events.CountOf("dropped"), 1) << "both tables filled up";
}

TEST(KissStreamReader, EmptyPiecesChangeNothing) {
    const Bytes log = KissLog({TelemetryFrame(FrameKind::Stm)});
    TelemetryState state;
    RecordingEvents events;
    KissStreamReader reader(state, events);
    for (std::uint8_t byte : log) {
        reader.Feed(nullptr, 0);
        reader.Feed(&byte, 1);
    }
    reader.Finish();
    EXPECT_EQ(state.Count(FrameKind::Stm), 1);
    EXPECT_EQ(events.Order(), (std::vector<std::string>{"hex", "counted 1 1"}));
}

// Frames up to the bound are read as ever; a longer one is cut at the bound,
// what follows it up to the next FEND is skipped, and the file reports the cut.
TEST(KissStreamReader, AFrameLongerThanTheBoundIsCutOffAndReported) {
    const Bytes telemetry = TelemetryFrame(FrameKind::Stm);
    Bytes overBoundWithFendAfter = Concat({{0xC0}, LongFrame(0x00, kBound + 1), {0xC0, 0xC0}, telemetry, {0xC0}});
    Bytes endless = Concat({{0xC0}, LongFrame(0x00, 3 * kBound + 5)});
    // An escape pair split by the bound (the log escapes this FESC as FESC
    // TFESC): the FESC is the kept frame's last byte.
    Bytes escapeAtTheBound = LongFrame(0x00, kBound - 1);
    escapeAtTheBound.insert(escapeAtTheBound.end(), {0xDB, 0x07});
    const struct {
        const char* name;
        Bytes stream;
        std::vector<std::string> ending; // the notifications before busy ends (the cut counted once, at the end)
        int stmCount;
    } cases[] = {
        {"a frame of exactly the bound", KissLog({LongFrame(0x00, kBound), telemetry}), {"hex", "counted 2 1"}, 1},
        {"one byte over, then a telemetry frame", overBoundWithFendAfter, {"hex", "cut off 1", "counted 2 1"}, 1},
        {"no FEND ever again", endless, {"cut off 1", "counted 1 0"}, 0},
        {"two long frames", KissLog({LongFrame(0x00, kBound + 9), LongFrame(0x00, 2 * kBound)}),
         {"cut off 2", "counted 2 0"}, 0},
        {"an escape pair across the bound", KissLog({escapeAtTheBound, telemetry}), {"hex", "cut off 1", "counted 2 1"},
         1},
    };
    for (const auto& c : cases) {
        const Result whole = ExpectSameInPieces(c.stream, c.name, {1000, 300000});
        std::vector<std::string> order;
        for (const auto& entry : whole.log) order.push_back(entry.rfind("hex ", 0) == 0 ? "hex" : entry);
        std::vector<std::string> expected = {"busy begins"};
        expected.insert(expected.end(), c.ending.begin(), c.ending.end());
        expected.insert(expected.end(), {"busy ends", "file done"});
        EXPECT_EQ(order, expected) << c.name;
        EXPECT_EQ(whole.telemetry->Count(FrameKind::Stm), c.stmCount) << c.name;
    }
}

// The frame buffer as if every frame were copied in turn, whatever lengths
// follow each other: frames shorter and shorter (more of them than any
// shortcut keeps track of), longer ones that cover earlier ones, escaped and
// empty frames between them, a telemetry frame decoded in the middle, and
// the end of the input in the middle of a staircase.
TEST(KissStreamReader, TheFrameBufferHoldsEveryFrameInTurn) {
    // Data bytes that tell frames apart: frame n's byte k is n * 16 + k % 16.
    auto frame = [](std::uint8_t n, std::size_t length) {
        Bytes bytes(length);
        bytes[0] = 0x00;
        for (std::size_t k = 1; k < length; ++k) bytes[k] = static_cast<std::uint8_t>(n * 16 + k % 16);
        return bytes;
    };
    Bytes escaped = frame(9, 60);
    escaped[3] = 0xC0;
    const struct {
        const char* name;
        std::vector<Bytes> frames;
    } cases[] = {
        {"shorter and shorter", {frame(1, 700), frame(2, 300), frame(3, 90), frame(4, 40), frame(5, 20), frame(6, 7),
                                 frame(7, 3)}},
        {"a longer one covers", {frame(1, 40), frame(2, 20), frame(3, 30), frame(4, 10), frame(5, 600), frame(6, 2)}},
        {"escaped and empty frames between", {frame(1, 200), {}, escaped, frame(2, 30), {0x00}, frame(3, 12)}},
        {"telemetry decoded in a staircase", {frame(1, 520), frame(2, 100), TelemetryFrame(FrameKind::Avr),
                                              frame(3, 50), frame(4, 5)}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, kFrameSlots + 1> slots{};
        Bytes log;
        for (const Bytes& f : c.frames) {
            for (std::size_t k = 1; k < f.size() && k <= kFrameSlots; ++k) slots[k] = f[k];
            const Bytes one = testing::KissLog({f});
            log.insert(log.end(), one.begin(), one.end());
        }
        const Result whole = ExpectSameInPieces(log, c.name, {1, 7, 333});
        TelemetryState expected;
        for (int k = 1; k <= kFrameSlots; ++k) expected.Frame().Place(k, slots[static_cast<std::size_t>(k)]);
        for (int k = 1; k <= kFrameSlots; ++k)
            ASSERT_EQ(whole.telemetry->Frame().Slot(k), expected.Frame().Slot(k)) << c.name << ", slot " << k;
    }
}

// What the first bytes of a frame do to the state, a cut frame does too.
TEST(KissStreamReader, ACutFrameKeepsWhatItsFirstBytesDo) {
    TelemetryState state;
    RecordingEvents events;
    const Bytes frame = LongFrame(0x00, 2 * kBound);
    const Bytes longLog = KissLog({frame});
    ReadKissBytes(state, longLog.data(), longLog.size(), events);
    for (int k : {1, 200, 512}) EXPECT_EQ(state.Frame().Slot(k), frame[static_cast<std::size_t>(k)]) << k;

    // A command-9 frame sets the time from its kept bytes: all zero up to the
    // bound, so the time is 0 ms, whatever the bytes after the bound say.
    Bytes stamp(kBound + 20, 0x00);
    stamp[0] = 0x09;
    for (std::size_t i = kBound; i < stamp.size(); ++i) stamp[i] = 0x7F;
    TelemetryState timed;
    timed.SetRxTimeText("13.09.2020 12:26:40.123");
    const Bytes log = KissLog({{0x09, 0x05, 0xDC}, stamp});
    ReadKissBytes(timed, log.data(), log.size(), events);
    EXPECT_EQ(timed.RxTime(), "01.01.1970 00:00:00.000");
}

} // namespace
} // namespace zelvora
