/*
 * Tests of the KISS log reader: how FENDs cut frames, how escapes are undone, which 82-byte frames
 * reach the STM32 and AVR decoders, how time stamp frames set the reception time, how frame bytes
 * land in slots, and what notifications arrive and in what order, for byte buffers and for real
 * files. KissRun is the hub: it keeps one TelemetryState and one RecordingEvents across its reads,
 * and each read is replayed in pieces from a copy of the earlier state. The same notifications and
 * state are then required. The file tests write temporary files and change them from inside the
 * BytesRead callback while the reader is still working.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

#include <unistd.h>

#include "core/input_blocks.h"
#include "core/kiss_reader.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/kiss_pieces.h"
#include "tests/support/recording_events.h"
#include "tests/support/made_records.h"

namespace zelvora {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::DumpText;
using testing::Frame82;
using testing::KissLog;
using testing::RecordingEvents;
using testing::TelemetryFrame;

// The signature byte runs of each kind, planted into frames by the tests below, whole or split
// with Head and Tail.
const Bytes kStm = testing::SignatureBytes(FrameKind::Stm);
const Bytes kAvr = testing::SignatureBytes(FrameKind::Avr);

// The first n bytes of a signature, and what follows them.
Bytes Head(const Bytes& signature, std::size_t n) { return Bytes(signature.begin(), signature.begin() + n); }
// Head(s, n) followed by Tail(s, n) rebuilds s, so n must lie in 0..size. For example, Tail(kAvr,
// 1) drops the first 0x55, which leaves a frame without the full signature.
Bytes Tail(const Bytes& signature, std::size_t n) { return Bytes(signature.begin() + n, signature.end()); }

// Every read also feeds the same bytes in pieces of one byte and of random
// sizes, from the same starting state, and expects the very same
// notifications and state as the whole-buffer read: each log of these tests
// checks the piece boundaries too.
struct KissRun {
    // Kept across calls to Read, so a run can read several logs in turn, as
    // EachFileStartsAtTimeZero does.
    TelemetryState state;
    RecordingEvents events;
    // The state is copied before the whole-buffer read, because that read changes it. Every piece
    // read then starts from that copy with fresh events. Only the notifications added by this call
    // are compared, so lines from earlier reads on the same run do not matter.
    void Read(const Bytes& bytes) {
        const auto before = std::make_unique<TelemetryState>(state);
        const std::size_t logged = events.log.size();
        ReadKissBytes(state, bytes.data(), bytes.size(), events);
        // Slicing from the remembered log size drops the notifications of earlier Read calls on
        // this run.
        const std::vector<std::string> whole(events.log.begin() + static_cast<std::ptrdiff_t>(logged), events.log.end());
        for (const std::size_t maxPiece : {std::size_t{1}, std::size_t{7}, std::size_t{100}}) {
            auto pieceState = std::make_unique<TelemetryState>(*before);
            RecordingEvents pieceEvents;
            testing::ReadKissInPieces(*pieceState, bytes.data(), bytes.size(), pieceEvents,
                                      testing::PieceSizes(maxPiece, 2024));
            EXPECT_EQ(pieceEvents.log, whole) << "pieces of up to " << maxPiece << " bytes";
            EXPECT_EQ(testing::StateText(*pieceState), testing::StateText(state)) << "pieces of up to " << maxPiece;
        }
    }
};

// A command byte 0x00 and 81 bytes of filler; with an empty inside nothing is written, so slot 1
// holds 0xAA or 0xBB and shows which frame was placed last.
const Bytes kFrameA = Frame82(0x00, 1, {}, 0xAA);
const Bytes kFrameB = Frame82(0x00, 1, {}, 0xBB);

// Raw streams and what they must give: the number of 82-byte frames logged and
// the slot 1 byte left by the last frame placed.
struct CuttingCase {
    const char* name;
    Bytes stream;
    // The number of hex dump lines, which gives one per 82-byte frame logged.
    std::size_t loggedFrames;
    std::uint8_t slot1;
};

TEST(KissReader, CutsFramesAsTheStateMachineSays) {
    const Bytes a(kFrameA.begin(), kFrameA.end());
    const Bytes b(kFrameB.begin(), kFrameB.end());
    // A FEND that closes a frame does not also open the next one. In the shared-FEND case, b's
    // opening FEND is the one that closed a, so b is skipped up to the final FEND. That gives 1
    // frame, and slot 1 stays 0xAA.
    const CuttingCase cases[] = {
        {"doubled FEND closes one frame and opens the next", Concat({{0xC0}, a, {0xC0, 0xC0}, b, {0xC0}}), 2, 0xBB},
        {"shared FEND: the second frame is skipped", Concat({{0xC0}, a, {0xC0}, b, {0xC0}}), 1, 0xAA},
        {"bytes before the first FEND eat it and the frame", Concat({{0x01, 0x02, 0xC0}, a, {0xC0}}), 0, 0x00},
        {"bytes before a doubled first FEND keep the frame", Concat({{0x01, 0x02, 0xC0, 0xC0}, a, {0xC0}}), 1, 0xAA},
        {"a frame cut by the end of the file is handled", Concat({{0xC0}, a}), 1, 0xAA},
        {"an empty frame changes nothing and needs a new FEND", Concat({{0xC0, 0xC0}, a, {0xC0}}), 0, 0x00},
        {"an empty frame followed by a FEND-opened frame", Concat({{0xC0, 0xC0, 0xC0}, a, {0xC0}}), 1, 0xAA},
        {"skipping to the end of the file", Concat({{0xC0}, a, {0xC0, 0x05}, b}), 1, 0xAA},
        {"a lone FEND at the end", {0xC0}, 0, 0x00},
        {"empty file", {}, 0, 0x00},
    };
    // A fresh run for each case, so that nothing placed by one case can show up in another. A slot
    // 1 of 0x00 means no frame was placed.
    for (const CuttingCase& c : cases) {
        KissRun run;
        run.Read(c.stream);
        EXPECT_EQ(run.events.hexLines.size(), c.loggedFrames) << c.name;
        EXPECT_EQ(run.state.Frame().Slot(1), c.slot1) << c.name;
    }
}

// The reader undoes escapes in one pass. In "DB DB DC" the first DB is not followed by DC or DD,
// so it stays, and the following DB DC becomes C0.
TEST(KissReader, UndoesEscapesInOnePass) {
    const struct { const char* name; Bytes raw; Bytes unescaped; } cases[] = {
        {"DB DC", {0xDB, 0xDC}, {0xC0}},
        {"DB DD", {0xDB, 0xDD}, {0xDB}},
        {"DB DD DC", {0xDB, 0xDD, 0xDC}, {0xDB, 0xDC}},
        {"DB 41", {0xDB, 0x41}, {0xDB, 0x41}},
        {"DB DB DC", {0xDB, 0xDB, 0xDC}, {0xDB, 0xC0}},
        {"ending in DB", {0x41, 0xDB}, {0x41, 0xDB}},
        {"mixed", {0x01, 0xDB, 0xDC, 0x02, 0xDB, 0xDD, 0x03}, {0x01, 0xC0, 0x02, 0xDB, 0x03}},
    };
    for (const auto& c : cases) {
        KissRun run;
        // Slots 1 to 10 are pre-filled with 0xEE so that the check after the loop sees where the
        // unescaped bytes stop. For "DB DD DC", slots 1 and 2 become DB DC and slot 3 keeps 0xEE.
        for (int k = 1; k <= 10; ++k) run.state.Frame().Place(k, 0xEE);
        // Command byte 0, then the raw bytes.
        run.Read(Concat({{0xC0, 0x00}, c.raw, {0xC0}}));
        // Slot numbers follow frame byte positions, and the command byte is at 0, so unescaped
        // byte i lands in slot i + 1.
        for (std::size_t i = 0; i < c.unescaped.size(); ++i)
            EXPECT_EQ(run.state.Frame().Slot(static_cast<int>(i) + 1), c.unescaped[i]) << c.name << " byte " << i;
        EXPECT_EQ(run.state.Frame().Slot(static_cast<int>(c.unescaped.size()) + 1), 0xEE) << c.name;
    }
}

TEST(KissReader, LengthIsCountedAfterUnescaping) {
    // 84 bytes with two escape pairs make 82.
    Bytes frame84 = Frame82(0x00);
    frame84.pop_back();
    frame84.pop_back();
    frame84.insert(frame84.end(), {0xDB, 0xDC, 0xDB, 0xDD});
    ASSERT_EQ(frame84.size(), 84u);
    KissRun logged;
    logged.Read(Concat({{0xC0}, frame84, {0xC0}}));
    ASSERT_EQ(logged.events.hexLines.size(), 1u);
    // The last two unescaped bytes, C0 and DB, end the hex line. This shows that the line dumps
    // bytes after unescaping.
    EXPECT_NE(logged.events.hexLines[0].find("C0 DB \r\n"), std::string::npos);

    // An AVR signature in an 83-byte frame: the length is wrong, so the frame is neither logged
    // nor decoded, yet its bytes are still placed in the slots.
    Bytes frame83 = Frame82(0x00, 1, kAvr);
    frame83.push_back(0x11);
    KissRun skipped;
    skipped.Read(KissLog({frame83}));
    EXPECT_TRUE(skipped.events.hexLines.empty());
    EXPECT_EQ(skipped.state.Count(FrameKind::Avr), 0);
    EXPECT_EQ(skipped.state.Frame().Slot(82), 0x11); // still placed
}

TEST(KissReader, SignaturesPickTheDecoders) {
    // STM32 at bytes 5 to 18 and AVR at bytes 60 to 67, so the two signatures do not overlap.
    Bytes both = Frame82(0x00, 5, kStm);
    for (std::size_t i = 0; i < kAvr.size(); ++i) both[60 + i] = kAvr[i];
    // The command byte counts as part of the frame for the search.
    Bytes avrAtCommand = Frame82(kAvr[0], 1, Tail(kAvr, 1));
    // Worked bounds: an AVR at 74 ends at byte 81 (74 + 8 = 82), and an STM32 at 68 ends there too
    // (68 + 14). The "short" STM32 at 69 gets only 13 bytes. The last case builds six 0x55, 00,
    // 00, 26, which has an extra 00 before the AVR byte and is too short for STM32.
    const struct { const char* name; Bytes frame; int stm, avr; } cases[] = {
        {"AVR", Frame82(0x00, 40, kAvr), 0, 1},
        {"STM32", Frame82(0x00, 1, kStm), 1, 0},
        {"both", both, 1, 1},
        {"neither", Frame82(0x00, 1, Tail(kAvr, 1)), 0, 0},
        {"AVR starting at the command byte", avrAtCommand, 0, 1},
        {"signature cut at the frame end", Frame82(0x00, 76, Head(kAvr, 6)), 0, 0},
        {"AVR ending at the last byte", Frame82(0x00, 74, kAvr), 0, 1},
        {"STM32 ending at the last byte", Frame82(0x00, 68, kStm), 1, 0},
        {"STM32 short of its last byte", Frame82(0x00, 69, Head(kStm, kStm.size() - 1)), 0, 0},
        {"AVR after a longer run of 0x55", Frame82(0x00, 10, Concat({{0x55, 0x55}, kAvr})), 0, 1},
        {"AVR head, then STM32", Frame82(0x00, 3, Concat({kAvr, kStm})), 1, 1},
        {"STM32 head with the AVR byte elsewhere", Frame82(0x00, 3, Concat({Head(kStm, 8), Tail(kAvr, 7)})), 0, 0},
    };
    for (const auto& c : cases) {
        KissRun run;
        run.Read(KissLog({c.frame}));
        // Every frame here is 82 bytes, so each gives exactly one hex line whatever its
        // signatures.
        EXPECT_EQ(run.events.hexLines.size(), 1u) << c.name;
        EXPECT_EQ(run.state.Count(FrameKind::Stm), c.stm) << c.name;
        EXPECT_EQ(run.state.Count(FrameKind::Avr), c.avr) << c.name;
    }
}

// Each signature wherever it fits in the frame, the command byte included,
// and one byte short of its end where it does not.
TEST(KissReader, EachSignatureIsFoundAtEveryStart) {
    for (const auto& [name, signature, stm, avr] :
         {std::tuple{"STM32", kStm, 1, 0}, std::tuple{"AVR", kAvr, 0, 1}}) {
        // Every start at which the whole signature fits: 0 to 68 for STM32 (14 bytes) and 0 to 74
        // for AVR (8 bytes).
        for (std::size_t at = 0; at + signature.size() <= 82; ++at) {
            KissRun run;
            run.Read(KissLog({Frame82(at == 0 ? signature[0] : 0x00, at, signature)}));
            ASSERT_EQ(run.state.Count(FrameKind::Stm), stm) << name << " at " << at;
            ASSERT_EQ(run.state.Count(FrameKind::Avr), avr) << name << " at " << at;
        }
        KissRun cut;
        // All but the last signature byte, placed so that they end at byte 81. The missing byte
        // would fall past the frame; for the AVR that means 7 bytes at 75.
        cut.Read(KissLog({Frame82(0x00, 82 - signature.size() + 1, Head(signature, signature.size() - 1))}));
        EXPECT_EQ(cut.state.Count(FrameKind::Stm) + cut.state.Count(FrameKind::Avr), 0) << name;
    }
}

// The signature tests are defined on the frame's hex dump text; the reader
// searches bytes. Frames dense in 0x55 and 0x00 must give the same answers.
TEST(KissReader, ByteSearchAgreesWithTheHexDumpSearch) {
    // 0x55 fills three of the eleven entries and 0x00 two, so runs that start like a signature are
    // frequent. The other entries are bytes found in the signatures, plus 0x05.
    const std::uint8_t alphabet[] = {0x55, 0x55, 0x55, 0x00, 0x00, 0x26, 0x08, 0x77, 0x80, 0x63, 0x05};
    // A fixed seed keeps all 3000 frames the same on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        Bytes frame(82);
        for (std::uint8_t& b : frame) {
            seed = seed * 1103515245u + 12345u;
            b = alphabet[(seed >> 16) % sizeof alphabet];
        }
        seed = seed * 1103515245u + 12345u;
        // An offset below 69 keeps the 14-byte STM32 inside the 82 bytes, and an offset below 75
        // does the same for the 8-byte AVR. A later AVR copy may overwrite part of the STM32.
        if (seed % 4 == 0) std::copy(kStm.begin(), kStm.end(), frame.begin() + (seed >> 8) % 69);
        if (seed % 3 == 0) std::copy(kAvr.begin(), kAvr.end(), frame.begin() + (seed >> 12) % 75);
        KissRun run;
        run.Read(KissLog({frame}));
        ASSERT_EQ(run.events.hexLines.size(), 1u);
        const std::string& line = run.events.hexLines[0];
        // The expected answer comes from the frame's own dump text in the logged line, not from
        // the reader's byte search.
        const bool stm = line.find(DumpText(kStm)) != std::string::npos;
        const bool avr = line.find(DumpText(kAvr)) != std::string::npos;
        ASSERT_EQ(run.state.Count(FrameKind::Stm), stm ? 1 : 0) << line;
        ASSERT_EQ(run.state.Count(FrameKind::Avr), avr ? 1 : 0) << line;
    }
}

// Every row follows an earlier stamp, so a frame that must leave the time
// alone cannot pass by setting it to 1970 and one that must set it cannot pass
// by leaving it.
TEST(KissReader, TimeStampFramesSetTheReceptionTime) {
    // A command byte 0x09 and eight big-endian data bytes; read before each case so that a row has
    // an earlier time to keep or replace.
    const Bytes earlier = {0x09, 0x00, 0x00, 0x01, 0x74, 0x87, 0x6E, 0x80, 0x7B};
    const char* const earlierText = "13.09.2020 12:26:40.123";
    // Worked values: 0x05DC is 1500 ms and gives 00:00:01.500, and 0x0A4CB800 is 172,800,000 ms,
    // exactly two days, giving 03.01.1970 00:00:00.000. The last two large rows differ by one in
    // the value; the first of them still formats, while the second and the 9-byte value of at
    // least 2^64 show dashes.
    const struct { const char* name; Bytes frame; const char* text; } cases[] = {
        {"eight bytes", {0x09, 0x00, 0x00, 0x01, 0x8F, 0xC0, 0x00, 0x03, 0x70}, "28.05.2024 16:19:37.456"},
        {"two bytes", {0x09, 0x05, 0xDC}, "01.01.1970 00:00:01.500"},
        {"one byte", {0x09, 0x05}, "01.01.1970 00:00:00.005"},
        {"all zero", {0x09, 0x00}, "01.01.1970 00:00:00.000"},
        {"two days: midnight keeps its time", {0x09, 0x0A, 0x4C, 0xB8, 0x00}, "03.01.1970 00:00:00.000"},
        {"no data bytes: no change", {0x09}, earlierText},
        {"last formable", {0x09, 0x00, 0x00, 0xE6, 0x77, 0xD2, 0x1F, 0xDB, 0xFF}, "31.12.9999 23:59:59.999"},
        {"one past the last", {0x09, 0x00, 0x00, 0xE6, 0x77, 0xD2, 0x1F, 0xDC, 0x00}, "--.--.---- --:--:--.---"},
        {"beyond 64 bits", {0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "--.--.---- --:--:--.---"},
        {"another command byte is no time stamp", {0x08, 0x05, 0xDC}, earlierText},
    };
    for (const auto& c : cases) {
        KissRun run;
        run.Read(KissLog({earlier, c.frame}));
        EXPECT_EQ(run.state.RxTime(), c.text) << c.name;
    }
}

TEST(KissReader, HexDumpLineCarriesTheLatestTime) {
    const Bytes stamp = {0x09, 0x00, 0x00, 0x01, 0x74, 0x87, 0x6E, 0x80, 0x7B};
    Bytes frame = Frame82(0x00, 1, {0x00, 0x55, 0xAB, 0xC0, 0xDB});
    KissRun run;
    // The stamp lies between two identical frames. The first line carries time zero, since no
    // stamp has been read yet, and the second carries the stamp's time.
    run.Read(KissLog({frame, stamp, frame}));
    ASSERT_EQ(run.events.hexLines.size(), 2u);
    // The command byte 00, the five planted bytes at 1 to 5, and then 76 filler bytes, which makes
    // 82 bytes, dumped after unescaping so C0 and DB appear as they are.
    std::string dump = "00 00 55 AB C0 DB ";
    for (int i = 0; i < 76; ++i) dump += "11 ";
    EXPECT_EQ(run.events.hexLines[0], "01.01.1970 00:00:00.000: " + dump + "\r\n");
    EXPECT_EQ(run.events.hexLines[1], "13.09.2020 12:26:40.123: " + dump + "\r\n");
}

TEST(KissReader, An82ByteTimeStampFrameLogsItsOwnNewTime) {
    Bytes frame = Frame82(0x09, 1, {}, 0x00);
    // Bytes 1 to 80 are zero, so the 81 data bytes hold the value 5 in ms.
    frame[81] = 0x05; // 5 ms since 1970 across 81 big-endian bytes
    KissRun run;
    run.Read(KissLog({frame}));
    ASSERT_EQ(run.events.hexLines.size(), 1u);
    // The line of the stamp frame already shows its own 5 ms, so the time is set before that
    // frame's hex line is written.
    EXPECT_EQ(run.events.hexLines[0].substr(0, 25), "01.01.1970 00:00:00.005: ");
}

TEST(KissReader, EachFileStartsAtTimeZero) {
    const Bytes stamp = {0x09, 0x00, 0x00, 0x01, 0x74, 0x87, 0x6E, 0x80, 0x7B};
    KissRun run;
    run.Read(KissLog({stamp}));
    EXPECT_EQ(run.state.RxTime(), "13.09.2020 12:26:40.123");
    // A second read on the same run: its record carries time zero, not the stamp from the first
    // read.
    run.Read(KissLog({Frame82(0x00, 1, kStm)}));
    EXPECT_EQ(run.state.Record(FrameKind::Stm, 1).rxTime, "01.01.1970 00:00:00.000");
}

TEST(KissReader, FramesPlaceTheirBytesAndLeaveTheTail) {
    KissRun run;
    Bytes frame600(600, 0x22);
    frame600[0] = 0x00;
    // Slot 512 takes 0x33, but slot 513 stays 0 although the frame holds 0x44 there, so bytes past
    // slot 512 are not placed.
    frame600[512] = 0x33;
    frame600[513] = 0x44;
    run.Read(KissLog({frame600}));
    EXPECT_EQ(run.state.Frame().Slot(512), 0x33);
    EXPECT_EQ(run.state.Frame().Slot(513), 0);

    // The 82-byte frame fills slots 1 to 81 with 0x55, and then a 20-byte frame of 0x66 overwrites
    // slots 0 to 19. Slot 82 keeps the 0x22 of the 600-byte frame, since neither later frame
    // reaches it.
    run.Read(KissLog({Frame82(0x00, 1, {}, 0x55), Bytes(20, 0x66)}));
    EXPECT_EQ(run.state.Frame().Slot(19), 0x66);
    EXPECT_EQ(run.state.Frame().Slot(20), 0x55);
    EXPECT_EQ(run.state.Frame().Slot(81), 0x55);
    EXPECT_EQ(run.state.Frame().Slot(82), 0x22);
}

TEST(KissReader, CountsRecordsOfEachKind) {
    const Bytes stm = Frame82(0x00, 1, kStm);
    const Bytes avr = Frame82(0x00, 1, kAvr);
    KissRun run;
    // Six 82-byte frames, each logged; the plain Frame82(0x00) carries no signature, so only five
    // records are made.
    run.Read(KissLog({stm, avr, stm, Frame82(0x00), avr, stm}));
    EXPECT_EQ(run.state.Count(FrameKind::Stm), 3);
    EXPECT_EQ(run.state.Count(FrameKind::Avr), 2);
    EXPECT_EQ(run.events.hexLines.size(), 6u);
    for (int n = 1; n <= 3; ++n)
        for (int i = 31; i < kFieldCount; ++i) EXPECT_EQ(run.state.Record(FrameKind::Stm, n).values[static_cast<std::size_t>(i)], 0);
}

TEST(KissReader, NotifiesInOrderAndReportsDroppedFramesBeforeBusyEnds) {
    KissRun quiet;
    quiet.Read(KissLog({TelemetryFrame(FrameKind::Avr)}));
    EXPECT_EQ(quiet.events.Order(),
              (std::vector<std::string>{"busy begins", "hex", "counted 1 1", "busy ends", "file done"}));

    KissRun full;
    testing::FillTable(full.state, FrameKind::Stm, kTableCapacity);
    // STM32 is already full and AVR has room for one. The first AVR frame is taken and the next
    // two AVRs and the STM32 are dropped, which gives "dropped 1 2". That report comes after all
    // hex lines and before "counted 4 4".
    testing::FillTable(full.state, FrameKind::Avr, kTableCapacity - 1);
    const Bytes avr = TelemetryFrame(FrameKind::Avr);
    const Bytes stm = TelemetryFrame(FrameKind::Stm);
    full.Read(KissLog({avr, avr, stm, avr}));
    EXPECT_EQ(full.state.Count(FrameKind::Stm), kTableCapacity);
    EXPECT_EQ(full.state.Count(FrameKind::Avr), kTableCapacity);
    EXPECT_EQ(full.events.Order(), (std::vector<std::string>{"busy begins", "hex", "hex", "hex", "hex", "dropped 1 2",
                                                             "counted 4 4", "busy ends", "file done"}));
}

// What a file held, counted once per file: every frame but the time stamps,
// and of them those with a signature, whether a table took them or not.
TEST(KissReader, CountsFramesSeenAndFramesWithTelemetry) {
    const Bytes stamp = {0x09, 0x00, 0x00, 0x01, 0x74, 0x87, 0x6E, 0x80, 0x7B};
    const Bytes stm = TelemetryFrame(FrameKind::Stm);
    const Bytes avr = TelemetryFrame(FrameKind::Avr);
    Bytes both = Frame82(0x00, 1, kStm);
    // Both signatures in one frame; it counts once as a frame with telemetry.
    std::copy(kAvr.begin(), kAvr.end(), both.begin() + 40);
    // A signature in a frame of another length is no telemetry: only 82-byte frames are decoded.
    const Bytes longStm = Concat({stm, {0x11}});
    Bytes stampWithSignature = Frame82(0x09, 1, kAvr);
    // In "mixed", the two stamps are left out, which leaves 6 frames. Only stm, avr and both are
    // 82 bytes with a signature, which gives 3. An 82-byte frame with command 0x09 still counts as
    // a frame, unlike the shorter stamps.
    const struct { const char* name; Bytes stream; bool fullTables; const char* counted; } cases[] = {
        {"empty file", {}, false, "counted 0 0"},
        {"only FENDs: empty frames are none", {0xC0, 0xC0, 0xC0, 0xC0}, false, "counted 0 0"},
        {"three frames, no telemetry", KissLog({Frame82(0x00), {0x00, 0x01}, {0x07}}), false, "counted 3 0"},
        {"time stamps are not frames", KissLog({stamp, {0x09}, stamp}), false, "counted 0 0"},
        {"mixed", KissLog({stamp, stm, stamp, avr, Frame82(0x00), both, longStm, {0x00}}), false, "counted 6 3"},
        {"82-byte time stamp with a signature", KissLog({stampWithSignature}), false, "counted 1 1"},
        {"escaped frame counts once", KissLog({Frame82(0x00, 1, {0xC0, 0xDB}), avr}), false, "counted 2 1"},
        {"frame cut by the end of the file", Concat({{0xC0}, stm}), false, "counted 1 1"},
        {"full tables still count", KissLog({stm, avr, both, Frame82(0x00)}), true, "counted 4 3"},
    };
    for (const auto& c : cases) {
        KissRun run;
        if (c.fullTables) {
            testing::FillTable(run.state, FrameKind::Stm, kTableCapacity);
            testing::FillTable(run.state, FrameKind::Avr, kTableCapacity);
        }
        run.Read(c.stream);
        // Exactly one "counted" per file, even when nothing was read or the tables were full.
        ASSERT_EQ(run.events.CountOf("counted"), 1) << c.name;
        const auto order = run.events.Order();
        // Always just before busy ends, whatever came before.
        ASSERT_GE(order.size(), 3u) << c.name;
        // The fixed tail of every file: the counted line, then busy ends, then file done.
        EXPECT_EQ(order[order.size() - 3], c.counted) << c.name;
        EXPECT_EQ(order[order.size() - 2], "busy ends") << c.name;
    }
}

TEST(KissReader, AnUnreadableFileIsReportedAndReadAsEmpty) {
    // One path that does not exist and one that is a directory. The expected reasons are the
    // standard error texts for those two failures.
    const std::string paths[] = {"/nonexistent/zelvora/log.kss", "/"};
    const std::string reasons[] = {"No such file or directory", "Is a directory"};
    for (int i = 0; i < 2; ++i) {
        TelemetryState state;
        // A time set before the read shows that the read resets it to zero even when the file
        // cannot be opened.
        state.SetRxTimeText("13.09.2020 12:26:40.123");
        RecordingEvents events;
        ReadKissLog(state, paths[i], events);
        EXPECT_EQ(events.log, (std::vector<std::string>{"busy begins", "unreadable " + paths[i], "counted 0 0",
                                                        "busy ends", "file done"}));
        EXPECT_EQ(events.unreadableReason, reasons[i]);
        EXPECT_EQ(state.Count(FrameKind::Stm) + state.Count(FrameKind::Avr), 0);
        EXPECT_EQ(state.RxTime(), "01.01.1970 00:00:00.000");
    }
}

// The window's Stop, asked for while a frame is handled, takes effect before
// the next frame, in the same piece or a later one; an open frame at the end
// is not handled either. The file then ends as usual.
TEST(KissReader, AStopTakesEffectAfterTheCurrentFrame) {
    struct StopAfterLines : RecordingEvents {
        std::size_t lines = 0;
        // True once the given number of hex lines has been logged, so the reader is asked to stop
        // right after handling that frame.
        bool StopRequested() const override { return hexLines.size() >= lines; }
    };
    const Bytes stm = TelemetryFrame(FrameKind::Stm);
    Bytes log = KissLog({stm, stm, stm, stm});
    // Without a FEND after it, this fifth frame would be handled at the end of the input, as for a
    // frame cut by the end of the file. With stopAt 4, the stop must also prevent that.
    log.insert(log.end(), stm.begin(), stm.end() - 1); // an open frame: no FEND after it
    for (const std::size_t stopAt : {std::size_t{1}, std::size_t{3}, std::size_t{4}}) {
        // Pieces of 1 byte, up to 100 bytes, and the whole log, so the stop is seen both within a
        // piece and across pieces.
        for (const std::size_t maxPiece : {std::size_t{1}, std::size_t{100}, log.size()}) {
            TelemetryState state;
            StopAfterLines events;
            events.lines = stopAt;
            testing::ReadKissInPieces(state, log.data(), log.size(), events, testing::PieceSizes(maxPiece, 7));
            EXPECT_EQ(events.hexLines.size(), stopAt) << "pieces of " << maxPiece;
            EXPECT_EQ(state.Count(FrameKind::Stm), static_cast<int>(stopAt));
            const auto n = std::to_string(stopAt);
            // The file still ends as usual: counted, busy ends, file done, with both counts equal
            // to the frames handled.
            const std::vector<std::string> tail(events.log.end() - 3, events.log.end());
            EXPECT_EQ(tail, (std::vector<std::string>{"counted " + n + " " + n, "busy ends", "file done"}));
        }
    }
}

// What the readers report as read adds up to the file, over several blocks.
TEST(KissReader, BytesReadAddUpToTheFile) {
    // A bare ReaderEvents that only records BytesRead reports, leaving the other notifications to
    // the base.
    struct BytesCounter : ReaderEvents {
        std::vector<std::int64_t> reports;
        void BytesRead(std::int64_t count) override { reports.push_back(count); }
    };
    const std::string path = ::testing::TempDir() + "/zelvora-bytes-read.kss";
    const Bytes frame = KissLog({TelemetryFrame(FrameKind::Stm)});
    std::string contents;
    while (contents.size() <= InputBlocks::kBlockBytes) contents.append(frame.begin(), frame.end());
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(contents.data(), 1, contents.size(), file), contents.size());
        std::fclose(file);
    }
    TelemetryState state;
    BytesCounter events;
    ReadKissLog(state, path, events);
    std::remove(path.c_str());
    ASSERT_EQ(events.reports.size(), 2u);
    EXPECT_EQ(events.reports[0], static_cast<std::int64_t>(InputBlocks::kBlockBytes));
    EXPECT_EQ(events.reports[0] + events.reports[1], static_cast<std::int64_t>(contents.size()));
}

// A log truncated or rotated by another program while it is read: the
// records read before stay, and the reader says that the file lost bytes.
// A log that only grows meanwhile is not reported.
TEST(KissReader, AFileThatShrinksWhileItIsReadIsReported) {
    // On the first BytesRead, that is after the first block, the file is truncated to newSize, or
    // "more" is appended when newSize is negative. It is changed only once per read.
    struct ChangingFile : ReaderEvents {
        std::string path;
        off_t newSize = 0;
        bool changed = false;
        std::vector<std::string> shrank;
        void BytesRead(std::int64_t) override {
            if (changed) return;
            changed = true;
            if (newSize >= 0) {
                ASSERT_EQ(::truncate(path.c_str(), newSize), 0);
            } else {
                std::FILE* file = std::fopen(path.c_str(), "ab");
                std::fputs("more", file);
                std::fclose(file);
            }
        }
        // Records the path, the size at opening and the bytes read in total, as one string, for
        // comparison with the cases.
        void InputShrank(std::string_view p, std::int64_t opened, std::int64_t read) override {
            shrank.push_back(std::string(p) + " " + std::to_string(opened) + " " + std::to_string(read));
        }
    };
    const std::string path = ::testing::TempDir() + "/zelvora-shrinking.kss";
    const Bytes frame = KissLog({TelemetryFrame(FrameKind::Stm)});
    std::string contents;
    while (contents.size() <= 2 * InputBlocks::kBlockBytes) contents.append(frame.begin(), frame.end());
    const auto block = std::to_string(InputBlocks::kBlockBytes);
    const auto whole = std::to_string(contents.size());
    const struct {
        const char* name;
        off_t newSize; // -1: bytes appended instead
        // After emptying, only the first block was read; after a cut at one block plus 100, the
        // reader got exactly up to the new end.
        std::vector<std::string> shrank;
    } cases[] = {
        {"emptied after the first block", 0, {path + " " + whole + " " + block}},
        {"cut within the second block", off_t(InputBlocks::kBlockBytes + 100),
         {path + " " + whole + " " + std::to_string(InputBlocks::kBlockBytes + 100)}},
        {"grown", -1, {}},
    };
    for (const auto& c : cases) {
        {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(contents.data(), 1, contents.size(), file), contents.size());
            std::fclose(file);
        }
        TelemetryState state;
        state.SetMaxRecords(0);
        ChangingFile events;
        events.path = path;
        events.newSize = c.newSize;
        ReadKissLog(state, path, events);
        EXPECT_EQ(events.shrank, c.shrank) << c.name;
        // Records decoded before the file changed are kept.
        EXPECT_GT(state.Count(FrameKind::Stm), 0) << c.name;
    }
    std::remove(path.c_str());
}

} // namespace
} // namespace zelvora
