// The hex-dump log made and written on the writer's own thread: the same
// bytes, and the same notifications around them, as the lines the KISS reader
// makes itself; a write that fails on that thread still leaves the old file.
#include "export/hex_dump_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/hex_text.h"
#include "core/kiss_reader.h"
#include "export/file_writer.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/kiss_pieces.h"
#include "tests/support/recording_events.h"
#include "tests/support/temp_folder.h"

namespace zelvora {
namespace {

using testing::Bytes;
using testing::PieceSizes;
using testing::RecordingEvents;

// Takes the log's frames as the command-line decoder does, noting where each
// one came among the other notifications.
struct FrameTakingEvents : RecordingEvents {
    HexDumpWriter* writer = nullptr;
    bool TakesHexDumpFrames() const override { return true; }
    void HexDumpLine(std::string_view) override { log.push_back("a line, though frames were asked for"); }
    void HexDumpFrame(std::string_view rxTime, std::span<const std::uint8_t> frame) override {
        log.push_back("hex");
        writer->Add(rxTime, frame);
    }
};

struct ThreadedRead {
    std::vector<std::string> order;
    std::string text;
    std::vector<std::size_t> pieceSizes;
};

// maxPiece 0: the bytes in one piece.
ThreadedRead ReadThroughWriter(const Bytes& log, std::size_t maxPiece) {
    ThreadedRead result;
    HexDumpWriter writer([&result](std::string_view piece) {
        result.text.append(piece);
        result.pieceSizes.push_back(piece.size());
    });
    FrameTakingEvents events;
    events.writer = &writer;
    TelemetryState state;
    if (maxPiece == 0) {
        ReadKissBytes(state, log.data(), log.size(), events);
    } else {
        testing::ReadKissInPieces(state, log.data(), log.size(), events, PieceSizes(maxPiece, 5));
    }
    writer.Finish();
    result.order = events.log;
    return result;
}

Bytes FileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Frames enough for several of the sink's pieces, with time stamps whose
// day changes, escapes and both signatures.
Bytes ManyFrames(int count) {
    Bytes log;
    for (int i = 0; i < count; ++i) {
        const std::uint64_t millis = 1595324462250ULL + static_cast<std::uint64_t>(i) * 997'003;
        Bytes stamp = {0x09};
        for (int shift = 56; shift >= 0; shift -= 8) stamp.push_back(static_cast<std::uint8_t>(millis >> shift));
        Bytes frame = testing::Frame82(static_cast<std::uint8_t>(i % 7), 5,
                                       testing::SignatureBytes(i % 2 == 0 ? FrameKind::Stm : FrameKind::Avr),
                                       static_cast<std::uint8_t>(i));
        frame[40] = 0xC0;
        frame[41] = 0xDB;
        const Bytes frames = testing::KissLog({stamp, frame});
        log.insert(log.end(), frames.begin(), frames.end());
    }
    return log;
}

TEST(HexDumpWriter, GivesTheReadersLinesInTheirPlaceWholeAndInPieces) {
    const std::filesystem::path source(ZELVORA_SOURCE_DIR);
    std::vector<std::pair<std::string, Bytes>> logs = {
        {"sample", FileContents(source / "samples" / "pass-2020-07-21.kss")},
        {"edge cases", FileContents(source / "tests" / "cli" / "fixtures" / "edge-cases.kss")},
        {"many frames", ManyFrames(9000)},
    };
    for (const auto& [name, log] : logs) ASSERT_FALSE(log.empty()) << name;
    for (const auto& entry : std::filesystem::directory_iterator(source / "fuzz" / "corpus" / "fuzz_kiss_reader"))
        if (entry.is_regular_file()) logs.emplace_back(entry.path().filename().string(), FileContents(entry.path()));

    for (const auto& [name, log] : logs) {
        RecordingEvents lines;
        TelemetryState state;
        ReadKissBytes(state, log.data(), log.size(), lines);
        std::string expected;
        for (const std::string& line : lines.hexLines) expected += line;

        for (const std::size_t maxPiece : {std::size_t{0}, std::size_t{1}, std::size_t{300}}) {
            if (maxPiece == 1 && log.size() > 100'000) continue; // one-byte pieces for the small logs
            const ThreadedRead threaded = ReadThroughWriter(log, maxPiece);
            EXPECT_EQ(threaded.order, lines.Order()) << name << ", pieces of up to " << maxPiece;
            ASSERT_EQ(threaded.text, expected) << name << ", pieces of up to " << maxPiece;
        }
    }
}

// A load stopped part-way (the window's Stop) ends at the same frame whether
// the lines are made by the reader or on the writer's thread.
TEST(HexDumpWriter, AStoppedLoadEndsAtTheSameLine) {
    struct StopAfterLines : RecordingEvents {
        std::size_t lines = 0;
        void HexDumpLine(std::string_view line) override {
            RecordingEvents::HexDumpLine(line);
            ++lines;
        }
        bool StopRequested() const override { return lines >= 40; }
    };
    struct StopAfterFrames : FrameTakingEvents {
        bool StopRequested() const override { return std::count(log.begin(), log.end(), "hex") >= 40; }
    };
    const Bytes log = ManyFrames(100);
    StopAfterLines lines;
    TelemetryState lineState;
    ReadKissBytes(lineState, log.data(), log.size(), lines);
    ASSERT_EQ(lines.hexLines.size(), 40u);
    std::string expected;
    for (const std::string& line : lines.hexLines) expected += line;

    std::string text;
    HexDumpWriter writer([&text](std::string_view piece) { text.append(piece); });
    StopAfterFrames frames;
    frames.writer = &writer;
    TelemetryState frameState;
    ReadKissBytes(frameState, log.data(), log.size(), frames);
    writer.Finish();
    EXPECT_EQ(frames.log, lines.Order());
    EXPECT_EQ(text, expected);
}

// Every piece but the last is exactly as long as the safe writer's block,
// which it then writes without copying; nothing is handed on empty.
TEST(HexDumpWriter, HandsOnFullPiecesAndTheRestAtTheEnd) {
    const ThreadedRead threaded = ReadThroughWriter(ManyFrames(12000), 0);
    ASSERT_GE(threaded.pieceSizes.size(), 3u);
    for (std::size_t i = 0; i + 1 < threaded.pieceSizes.size(); ++i)
        EXPECT_EQ(threaded.pieceSizes[i], HexDumpWriter::kPieceBytes) << i;
    EXPECT_GT(threaded.pieceSizes.back(), 0u);
    EXPECT_LE(threaded.pieceSizes.back(), HexDumpWriter::kPieceBytes);
}

// A follower of a slow input: every line added before WriteOutNow reaches
// the sink, and then the sink's own buffer is written out, while the writer
// keeps running; lines of a block handed on earlier (full) go along too.
// Without new lines, WriteOutNow asks nothing.
TEST(HexDumpWriter, WriteOutNowHandsOnEveryLineAddedSoFar) {
    std::mutex mutex;
    std::condition_variable writtenOut;
    std::string text;
    int writeOuts = 0;
    HexDumpWriter writer(
        [&](std::string_view piece) {
            std::lock_guard lock(mutex);
            text.append(piece);
        },
        [&] {
            std::lock_guard lock(mutex);
            ++writeOuts;
            writtenOut.notify_all();
        });
    const Bytes frame = {0x00, 0x11, 0x22};
    auto waitForWriteOut = [&](int count) {
        std::unique_lock lock(mutex);
        return writtenOut.wait_for(lock, std::chrono::seconds(30), [&] { return writeOuts >= count; });
    };
    std::string expected;
    auto add = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            writer.Add("01.01.2020 00:00:00.000", frame);
            char line[512];
            expected.append(line, WriteHexDumpLine(line, "01.01.2020 00:00:00.000", frame.data(), frame.size()));
        }
    };
    add(1);
    writer.WriteOutNow();
    ASSERT_TRUE(waitForWriteOut(1));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(text, expected);
    }
    writer.WriteOutNow(); // nothing new
    // More than a block's worth: one block goes full, the rest waits in the next.
    add(static_cast<int>(HexDumpWriter::kBlockBytes / 64) + 5);
    writer.WriteOutNow();
    ASSERT_TRUE(waitForWriteOut(2));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(writeOuts, 2);
    }
    add(1);
    writer.Finish();
    EXPECT_EQ(text, expected);
}

// Frames longer than a block, and a log without any line at all.
TEST(HexDumpWriter, AFrameLongerThanABlockAndAnEmptyLog) {
    Bytes huge(HexDumpWriter::kBlockBytes + 3);
    for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes small = {0x00, 0x55, 0xAB};
    std::string text;
    {
        HexDumpWriter writer([&text](std::string_view piece) { text.append(piece); });
        writer.Add("t1", small);
        writer.Add("t2", huge);
        writer.Add("t3", small);
    } // the end of the writer finishes it

    std::string expected;
    for (const auto& [time, frame] : {std::pair<std::string, const Bytes*>{"t1", &small}, {"t2", &huge}, {"t3", &small}}) {
        std::string line(HexDumpLineRoom(time.size(), frame->size()), '#');
        line.resize(static_cast<std::size_t>(WriteHexDumpLine(line.data(), time, frame->data(), frame->size()) - line.data()));
        expected += line;
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.substr(0, 15), "t1: 00 55 AB \r\n");

    int calls = 0;
    HexDumpWriter idle([&calls](std::string_view) { ++calls; });
    idle.Finish();
    idle.Finish(); // a second finish changes nothing
    EXPECT_EQ(calls, 0);
}

// Fault injection for the writer's thread: the disk fills after a bound.
std::atomic<unsigned long> gWrittenBeforeFull{0};
constexpr unsigned long kDiskRoom = 3 * (StreamedFile::kBlockBytes / 2);

long FillsUpAfterRoom(int fd, const void* data, unsigned long size) {
    const unsigned long room = kDiskRoom - std::min(kDiskRoom, gWrittenBeforeFull.load());
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const long written = static_cast<long>(::write(fd, data, std::min(size, room)));
    if (written > 0) gWrittenBeforeFull += static_cast<unsigned long>(written);
    return written;
}

TEST(HexDumpWriter, ADiskFullOnTheWritersThreadLeavesTheOldLogAndIsReported) {
    testing::TempFolder folder;
    const std::string path = folder / "pass-hexdump.txt";
    testing::WriteBytes(path, "the old log\r\n");
    gWrittenBeforeFull = 0;

    StreamedFile file(FillsUpAfterRoom);
    ASSERT_TRUE(file.Open(path));
    const Bytes log = ManyFrames(12000); // some 3 MiB of lines, twice the room
    {
        HexDumpWriter writer([&file](std::string_view piece) { file.Append(piece); });
        FrameTakingEvents events;
        events.writer = &writer;
        TelemetryState state;
        ReadKissBytes(state, log.data(), log.size(), events);
        writer.Finish();
    }
    const WriteResult result = file.Commit();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, std::strerror(ENOSPC));
    EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
    EXPECT_EQ(gWrittenBeforeFull.load(), kDiskRoom) << "the disk was filled before the failure";
    EXPECT_EQ(testing::ReadBytes(path), "the old log\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"pass-hexdump.txt"}) << "no temporary file left";
}

} // namespace
} // namespace zelvora
