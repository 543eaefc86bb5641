#include "intake/satnogs_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "tests/support/recording_events.h"
#include "tests/support/satnogs_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/made_records.h"

namespace zelvora {
namespace {

using testing::RecordingEvents;

// Signatures are matched as hex digit text in the payload, not as decoded bytes, so they are also
// found at odd digit offsets.
const std::string kStmSig = testing::SignatureText(FrameKind::Stm);
const std::string kAvrSig = testing::SignatureText(FrameKind::Avr);

// "2024-05-28 16:19:ss": a distinct reception time per second.
std::string Time(int second) {
    // Seconds above 59 roll into the minutes, so every second from 0 to 3599 gives its own time.
    // Lines built from different seconds therefore never count as duplicates.
    char text[32];
    std::snprintf(text, sizeof text, "2024-05-28 16:%02d:%02d", (second / 60) % 60, second % 60);
    return text;
}

// An 81-byte frame as hex: the signature, then "00" up to 81 bytes.
std::string Frame(const std::string& signature) {
    std::string hex = signature;
    while (hex.size() < 162) hex += "00";
    return hex;
}

std::string StmLine(int second) { return Time(second) + "|" + Frame(kStmSig); }
std::string AvrLine(int second) { return Time(second) + "|" + Frame(kAvrSig); }

// Collects rxTime for records 1..Count in table order. That order runs opposite to the order of
// the lines in the file.
std::vector<std::string> RxTimes(const TelemetryState& state, FrameKind kind) {
    std::vector<std::string> times;
    for (int n = 1; n <= state.Count(kind); ++n) times.push_back(state.Record(kind, n).rxTime);
    return times;
}

// Builds the summary text RecordingEvents logs for a label and number, including its CRLF ending.
std::string Summary(const char* label, int number) { return std::string("summary ") + label + std::to_string(number) + "\r\n"; }

// ---------------------------------------------------------------------------
// Summary numbers, decoding order and frame counts: the last line is decoded
// without a final LF, the first line is a frame unless it repeats kept line
// 1, a line is a duplicate when it equals the line kept before it (byte for
// byte: CR and letter case count), and only lines with a payload are frames.

struct OrderCase {
    const char* name;
    std::string text;
    // The index of the last piece after splitting at LF, so 0 for one line without LF and -1 for
    // empty text, which has no pieces at all.
    int pieces;                  // first summary number, P - 1
    // How many of pieces 1 onward are kept, with piece 0 left out. For F,A,A,B,A and the empty
    // piece after the final LF, pieces 1..5 keep A,B,A and the empty piece, which gives 4.
    int kept;                    // second summary number
    std::vector<std::string> stm; // rxTime of the STM records, in record order
    std::vector<std::string> avr;
    // A frame is a line whose payload after '|' is not empty once a CR is dropped. A frame with
    // telemetry is one in which a signature is found.
    const char* counted;          // frames seen and frames with telemetry
};
// Test names, not bytes, in failure messages.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// A, B and F are STM lines that differ only in their time, and V is an AVR line. F's second 9
// marks it as the first line of a file.
const std::string A = StmLine(1);
const std::string B = StmLine(2);
const std::string F = StmLine(9);
const std::string V = AvrLine(5);

std::vector<OrderCase> OrderCases() {
    // A payload without a signature, so a frame without telemetry. The cases append different
    // digits so that none of these lines is dropped as a duplicate.
    const std::string plain = Time(7) + "|00112233";
    return {
        {"EmptyText", "", -1, -1, {}, {}, "counted 0 0"},
        {"OneLineWithoutLineFeed", A, 0, 0, {Time(1)}, {}, "counted 1 1"},
        {"OneLineWithLineFeed", A + "\n", 1, 1, {Time(1)}, {}, "counted 1 1"},
        {"FirstLineIsAFrame", F + "\n" + A + "\n", 2, 2, {Time(1), Time(9)}, {}, "counted 2 2"},
        {"AdjacentDuplicatesDropped", F + "\n" + A + "\n" + A + "\n" + B + "\n" + A + "\n", 5, 4,
         {Time(1), Time(2), Time(1), Time(9)}, {}, "counted 4 4"},
        {"RunOfEqualLines", F + "\n" + A + "\n" + A + "\n" + A + "\n" + A, 4, 1, {Time(1), Time(9)}, {}, "counted 2 2"},
        {"LastLineWithoutLineFeed", A + "\n" + B, 1, 1, {Time(2), Time(1)}, {}, "counted 2 2"},
        {"FirstLineRepeatsKeptLineOne", A + "\n" + A + "\n", 2, 2, {Time(1)}, {}, "counted 1 1"},
        {"TwoEqualLinesWithoutLineFeed", A + "\n" + A, 1, 1, {Time(1)}, {}, "counted 1 1"},
        {"OnlyALineFeed", "\n", 1, 1, {}, {}, "counted 0 0"},
        {"EmptyLinesAroundAFrame", "\n\n\n" + A + "\n", 4, 3, {Time(1)}, {}, "counted 1 1"},
        {"CarriageReturnLineFeed", A + "\r\n" + B + "\r\n", 2, 2, {Time(2), Time(1)}, {}, "counted 2 2"},
        {"TrailingCarriageReturnMakesLinesDiffer", B + "\n" + A + "\r\n" + A + "\n", 3, 3,
         {Time(1), Time(1), Time(2)}, {}, "counted 3 3"},
        {"CarriageReturnAlternates", F + "\n" + A + "\r\n" + A + "\n" + A + "\r", 3, 3,
         {Time(1), Time(1), Time(1), Time(9)}, {}, "counted 4 4"},
        {"LetterCaseMakesLinesDiffer", F + "\n" + A + "ab\n" + A + "AB", 2, 2, {Time(1), Time(1), Time(9)}, {},
         "counted 3 3"},
        {"BothKinds", V + "\n" + A + "\n" + V + "\n", 3, 3, {Time(1)}, {Time(5), Time(5)}, "counted 3 3"},
        {"ThreeFramesWithoutTelemetry", plain + "0\n" + plain + "1\n" + plain + "2", 2, 2, {}, {}, "counted 3 0"},
        {"TimeOnlyAndEmptyPayloadsAreNoFrames",
         Time(1) + "\n" + Time(2) + "|\r\n" + Time(3) + "|\n" + plain + "\n" + V + "\r\n", 5, 5, {}, {Time(5)},
         "counted 2 1"},
    };
}

class SatnogsOrder : public ::testing::TestWithParam<OrderCase> {};

// Progress events are left out because their number grows with the text. Everything else must
// arrive in exactly this order.
TEST_P(SatnogsOrder, SummaryNumbersAndRecordOrder) {
    const OrderCase& c = GetParam();
    TelemetryState state;
    RecordingEvents events;
    ReadSatnogsText(state, c.text, events);

    const auto withoutProgress = events.Without("progress");
    const std::vector<std::string> expected = {
        "busy begins", Summary("records from SatNOGS: ", c.pieces), Summary("after removing duplicates: ", c.kept),
        c.counted, "busy ends", "file done"};
    EXPECT_EQ(withoutProgress, expected);
    EXPECT_EQ(RxTimes(state, FrameKind::Stm), c.stm);
    EXPECT_EQ(RxTimes(state, FrameKind::Avr), c.avr);
}

INSTANTIATE_TEST_SUITE_P(Cases, SatnogsOrder, ::testing::ValuesIn(OrderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Exact notification sequences.

TEST(SatnogsEvents, DuplicateRemovalSendsProgressPerComparison) {
    TelemetryState state;
    RecordingEvents events;
    // Pieces 2..5 are each compared with the line kept before them, which sends progress 2 to 5.
    // With only four kept lines the pass reaches no pending-events point, so no progress follows
    // the second summary.
    ReadSatnogsText(state, F + "\n" + A + "\n" + A + "\n" + B + "\n" + A + "\n", events);
    const std::vector<std::string> expected = {
        "busy begins", Summary("records from SatNOGS: ", 5),
        "progress 2", "progress 3", "progress 4", "progress 5",
        Summary("after removing duplicates: ", 4), "counted 4 4", "busy ends", "file done"};
    EXPECT_EQ(events.log, expected);
}

TEST(SatnogsEvents, SinglePieceSendsNoProgressAndRunsNoEvents) {
    TelemetryState state;
    RecordingEvents events;
    // One piece means nothing to compare and no kept lines, so no progress and no pending events.
    // Piece 0 alone makes the record.
    ReadSatnogsText(state, A, events);
    const std::vector<std::string> expected = {
        "busy begins", Summary("records from SatNOGS: ", 0), Summary("after removing duplicates: ", 0),
        "counted 1 1", "busy ends", "file done"};
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(state.Count(FrameKind::Stm), 1);
}

// 250 kept lines, the last being the empty piece after the final LF: the pass
// visits 250 down to 1, with progress and pending events at 200 and 100 only;
// piece 0 follows without either.
TEST(SatnogsEvents, ProgressAndPendingEventsEveryHundredKeptLines) {
    std::string text;
    for (int i = 0; i < 250; ++i) text += StmLine(i) + "\n";
    TelemetryState state;
    RecordingEvents events;
    ReadSatnogsText(state, text, events);

    const auto secondSummary = std::find(events.log.begin(), events.log.end(), Summary("after removing duplicates: ", 250));
    ASSERT_NE(secondSummary, events.log.end());
    // Everything logged after the second summary: the pass itself and the end of the file.
    const std::vector<std::string> pass(secondSummary + 1, events.log.end());
    const std::vector<std::string> expected = {"progress 200", "pending", "progress 100", "pending",
                                               "counted 250 250", "busy ends", "file done"};
    EXPECT_EQ(pass, expected);
    EXPECT_EQ(events.CountOf("progress"), 249 + 2); // comparisons 2..250, then 200 and 100
    EXPECT_EQ(state.Count(FrameKind::Stm), 250);
    // Record 1 is the file's last line and record 250 its first, because kept lines are decoded
    // from the end and piece 0 comes last.
    EXPECT_EQ(state.Record(FrameKind::Stm, 1).rxTime, Time(249));
    EXPECT_EQ(state.Record(FrameKind::Stm, 250).rxTime, Time(0));
}

// Pending events run with the records made so far in the tables.
TEST(SatnogsEvents, PendingEventsSeeTheRecordsMadeSoFar) {
    struct Watcher : RecordingEvents {
        const TelemetryState* state = nullptr;
        std::vector<int> countsSeen;
        // Counts the STM records at each pending-events point.
        void RunPendingEvents() override { countsSeen.push_back(state->Count(FrameKind::Stm)); }
    };
    std::string text;
    for (int i = 0; i < 300; ++i) text += StmLine(i) + "\n";
    TelemetryState state;
    Watcher events;
    events.state = &state;
    ReadSatnogsText(state, text, events);
    // Kept lines 300..1 (the empty last piece is kept line 300): at 300 nothing
    // is decoded yet, at 200 the lines 299..201, at 100 the lines 299..101.
    EXPECT_EQ(events.countsSeen, (std::vector<int>{0, 99, 199}));
}

// A stop asked for at a pending-events point (the window closing) ends the
// pass there: no further line is decoded, and the file still ends as usual.
TEST(SatnogsEvents, StopAskedForAtPendingEventsEndsThePass) {
    struct Stopper : RecordingEvents {
        bool stop = false;
        void RunPendingEvents() override {
            RecordingEvents::RunPendingEvents();
            stop = true;
        }
        // From the first pending-events point on, every check sees a stop request.
        bool StopRequested() const override { return stop; }
    };
    std::string text;
    for (int i = 0; i < 300; ++i) text += StmLine(i) + "\n";
    TelemetryState state;
    Stopper events;
    ReadSatnogsText(state, text, events);
    // Kept line 300 (the empty piece) is a pending-events point: nothing is
    // decoded, and nothing is counted.
    EXPECT_EQ(state.Count(FrameKind::Stm), 0);
    const std::vector<std::string> tail(events.log.end() - 5, events.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"progress 300", "pending", "counted 0 0", "busy ends", "file done"}));
}

// The text decoded is reported as read at each pending-events point, newest
// lines first, and the rest when the file ends: the reports add up to the
// text; a stopped pass reports what it got through.
TEST(SatnogsEvents, BytesReadFollowTheDecodedText) {
    struct BytesCounter : RecordingEvents {
        std::vector<std::int64_t> reports;
        bool stopAtSecondPoint = false;
        int points = 0;
        // Keeps each reported byte count in order.
        void BytesRead(std::int64_t count) override { reports.push_back(count); }
        void RunPendingEvents() override { ++points; }
        bool StopRequested() const override { return stopAtSecondPoint && points >= 2; }
    };
    std::string text;
    for (int i = 0; i < 250; ++i) text += StmLine(i) + "\n";
    // All lines share one length, so each expected report is a whole number of lines, each line
    // including its LF.
    const auto lineBytes = static_cast<std::int64_t>(StmLine(0).size() + 1);
    for (const bool stop : {false, true}) {
        TelemetryState state;
        BytesCounter events;
        events.stopAtSecondPoint = stop;
        ReadSatnogsText(state, text, events);
        // Kept lines 200 and 100 are the points (kept line 250 is the empty
        // last piece): the text from each point's line to the end has been
        // taken there; the stop comes at the second.
        const std::vector<std::int64_t> whole{50 * lineBytes, 100 * lineBytes, 100 * lineBytes};
        const std::vector<std::int64_t> expected(whole.begin(), whole.end() - (stop ? 1 : 0));
        EXPECT_EQ(events.reports, expected) << (stop ? "stopped" : "whole");
    }
}

TEST(SatnogsEvents, FullTableReportsDroppedFramesBeforeBusyEnds) {
    TelemetryState state;
    // Before the read, STM holds 999 records and AVR holds 1000. Each table ends at 1000, as the
    // counts below show.
    testing::FillTable(state, FrameKind::Stm, 998);
    testing::AddRecord(state, FrameKind::Stm, "kept");
    testing::FillTable(state, FrameKind::Avr, 999);
    testing::AddRecord(state, FrameKind::Avr, "kept too");
    RecordingEvents events;
    ReadSatnogsText(state, StmLine(1) + "\n" + StmLine(2) + "\n" + AvrLine(3) + "\n" + StmLine(4) + "\n", events);

    ASSERT_GE(events.log.size(), 4u);
    // Dropped STM and AVR counts, in that order. The file's last line, Time(4), is decoded first
    // and takes the one free STM place. Time(2) and Time(1) are dropped, and the AVR line is
    // dropped because its table is already full.
    EXPECT_EQ(events.log[events.log.size() - 4], "dropped 2 1");
    // Dropped frames still count as frames with telemetry.
    EXPECT_EQ(events.log[events.log.size() - 3], "counted 4 4");
    EXPECT_EQ(events.log[events.log.size() - 2], "busy ends");
    EXPECT_EQ(events.CountOf("dropped"), 1);
    EXPECT_EQ(state.Count(FrameKind::Stm), 1000);
    EXPECT_EQ(state.Count(FrameKind::Avr), 1000);
    EXPECT_EQ(state.Record(FrameKind::Stm, 999).rxTime, "kept");
    EXPECT_EQ(state.Record(FrameKind::Stm, 1000).rxTime, Time(4)); // the first line decoded: the file's last
    EXPECT_EQ(state.Record(FrameKind::Avr, 1000).rxTime, "kept too");
}

TEST(SatnogsEvents, NothingDroppedSendsNoDropNotification) {
    TelemetryState state;
    RecordingEvents events;
    ReadSatnogsText(state, A + "\n" + V + "\n", events);
    EXPECT_EQ(events.CountOf("dropped"), 0);
}

// ---------------------------------------------------------------------------
// Hex placement: slots start at 0x77 so that a kept slot shows.

struct HexCase {
    const char* name;
    std::string payload;
    std::vector<int> slots; // expected slots 1..n
};
// Test names, not bytes, in failure messages.
void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }

class SatnogsHex : public ::testing::TestWithParam<HexCase> {};

// Slots 1 to 4 start at 0x77. A digit pair fills the next slot, while a pair holding any non-hex
// character leaves its slot alone. A final odd digit fills a slot with its own value. One trailing
// CR is ignored, but a CR inside the payload counts as a non-hex character.
TEST_P(SatnogsHex, PlacesPayloadBytes) {
    const HexCase& c = GetParam();
    TelemetryState state;
    for (int k = 1; k <= 4; ++k) state.Frame().Place(k, 0x77);
    RecordingEvents events;
    ReadSatnogsText(state, Time(1) + "|" + c.payload, events);
    for (std::size_t k = 1; k <= c.slots.size(); ++k) {
        EXPECT_EQ(state.Frame().Slot(static_cast<int>(k)), c.slots[k - 1]) << "slot " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsHex,
    ::testing::Values(HexCase{"UpperCase", "0AFF10", {0x0A, 0xFF, 0x10, 0x77}},
                      HexCase{"LowerCase", "0aff10", {0x0A, 0xFF, 0x10, 0x77}},
                      HexCase{"MixedCase", "aBcD", {0xAB, 0xCD, 0x77}},
                      HexCase{"OddFinalDigit", "ABC", {0xAB, 0x0C, 0x77}},
                      HexCase{"TrailingCarriageReturn", "AB\r", {0xAB, 0x77}},
                      HexCase{"OddDigitBeforeCarriageReturn", "ABC\r", {0xAB, 0x0C, 0x77}},
                      HexCase{"OnlyCarriageReturn", "\r", {0x77}},
                      HexCase{"NonHexPairKeepsSlot", "G1AB", {0x77, 0xAB, 0x77}},
                      HexCase{"HalfHexPairKeepsSlot", "1GAB", {0x77, 0xAB}},
                      HexCase{"SpaceKeepsSlot", "AB 1CD", {0xAB, 0x77, 0xCD}},
                      HexCase{"CarriageReturnInsideKeepsSlot", "A\rBC", {0x77, 0xBC}},
                      HexCase{"NonHexFinalSingle", "ABz", {0xAB, 0x77}},
                      HexCase{"HighBytes", "AB\xE9\xFF" "CD", {0xAB, 0x77, 0xCD}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SatnogsHex, LowerAndUpperCaseGiveTheSameSlots) {
    // The same signature frame followed by the same bytes in upper and lower case must give equal
    // slots and equal decoded values.
    std::string upper = Frame(kStmSig) + "DEADBEEFCAFE";
    std::string lower = Frame(kStmSig) + "deadbeefcafe";
    TelemetryState a, b;
    RecordingEvents events;
    ReadSatnogsText(a, Time(1) + "|" + upper, events);
    ReadSatnogsText(b, Time(1) + "|" + lower, events);
    for (int k = 1; k <= kFrameSlots; ++k) ASSERT_EQ(a.Frame().Slot(k), b.Frame().Slot(k)) << k;
    EXPECT_EQ(a.Record(FrameKind::Stm, 1).values, b.Record(FrameKind::Stm, 1).values);
}

TEST(SatnogsHex, SixHundredBytesFillSlotsUpTo512AndSignatureBeyondIsFound) {
    std::string payload;
    // 586 pairs holding i mod 251, then the 14-byte signature, make 600 bytes. Slots stop at
    // kFrameSlots, yet the signature beyond them is still found, because the search runs on the
    // payload text.
    for (int i = 1; i <= 586; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", i % 251);
        payload += pair;
    }
    payload += kStmSig; // bytes 587..600
    ASSERT_EQ(payload.size(), 1200u);
    TelemetryState state;
    RecordingEvents events;
    ReadSatnogsText(state, Time(1) + "|" + payload, events);
    for (int k = 1; k <= kFrameSlots; ++k) ASSERT_EQ(state.Frame().Slot(k), k % 251) << k;
    EXPECT_EQ(state.Count(FrameKind::Stm), 1);
}

TEST(SatnogsHex, ShortFrameLeavesLaterSlotsOfAnEarlierFrame) {
    TelemetryState state;
    RecordingEvents events;
    ReadSatnogsText(state, Time(1) + "|" + std::string(20, '1'), events); // slots 1..10 = 0x11
    // The frame is not cleared between lines. The four digits overwrite only slots 1 and 2, and
    // slots 3 to 10 keep the earlier line's bytes.
    ReadSatnogsText(state, Time(2) + "|2222", events);
    EXPECT_EQ(state.Frame().Slot(1), 0x22);
    EXPECT_EQ(state.Frame().Slot(2), 0x22);
    EXPECT_EQ(state.Frame().Slot(3), 0x11);
    EXPECT_EQ(state.Frame().Slot(10), 0x11);
}

// ---------------------------------------------------------------------------
// Signature search on the payload text.

struct SignatureCase {
    const char* name;
    std::string payload;
    int stm;
    int avr;
};
// Test names, not bytes, in failure messages.
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class SatnogsSignature : public ::testing::TestWithParam<SignatureCase> {};

// The signature is found at any digit offset, after non-hex text and before a CR. It is not found
// when cut short, broken by a space or off by one digit. A near miss just before a full signature
// does not hide it.
TEST_P(SatnogsSignature, FindsSignaturesAnywhereInThePayloadText) {
    const SignatureCase& c = GetParam();
    TelemetryState state;
    RecordingEvents events;
    ReadSatnogsText(state, Time(1) + "|" + c.payload, events);
    EXPECT_EQ(state.Count(FrameKind::Stm), c.stm);
    EXPECT_EQ(state.Count(FrameKind::Avr), c.avr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsSignature,
    ::testing::Values(SignatureCase{"StmAtFirstByte", kStmSig, 1, 0},
                      SignatureCase{"StmAtThirdByte", std::string("AABB") + kStmSig, 1, 0},
                      SignatureCase{"StmAtOddDigit", std::string("A") + kStmSig + "0", 1, 0},
                      SignatureCase{"StmAfterOtherText", std::string("xyz ") + kStmSig, 1, 0},
                      SignatureCase{"StmBeforeCarriageReturn", std::string(kStmSig) + "\r", 1, 0},
                      SignatureCase{"AvrAtFirstByte", kAvrSig, 0, 1},
                      SignatureCase{"AvrAtOddDigit", std::string("0") + kAvrSig, 0, 1},
                      SignatureCase{"BothInOnePayload", std::string(kAvrSig) + kStmSig, 1, 1},
                      SignatureCase{"StmSignatureHoldsNoAvrSignature", Frame(kStmSig), 1, 0},
                      SignatureCase{"SignatureCutShort", std::string(kStmSig).substr(0, 27), 0, 0},
                      SignatureCase{"SignatureBrokenBySpace", kAvrSig.substr(0, 12) + " " + kAvrSig.substr(12), 0, 0},
                      SignatureCase{"NoSignature", "00112233", 0, 0},
                      SignatureCase{"AvrAfterAnExtraFive", std::string("5") + kAvrSig, 0, 1},
                      SignatureCase{"StmAtTheEnd", std::string("0123456789abcdef") + kStmSig, 1, 0},
                      SignatureCase{"StmLastDigitDiffers", kStmSig.substr(0, 27) + "4", 0, 0},
                      SignatureCase{"StmFirstDigitDiffers", "4" + kStmSig.substr(1), 0, 0},
                      SignatureCase{"NearMissThenMatch", kAvrSig.substr(0, 15) + "70" + kAvrSig, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SatnogsSignature, SignatureInTheTimeColumnDoesNotCount) {
    TelemetryState state;
    RecordingEvents events;
    // The text before '|' is the time column, so a signature there makes no record, and the
    // payload "0011" holds none.
    ReadSatnogsText(state, std::string(kAvrSig) + "0000|0011", events);
    EXPECT_EQ(state.Count(FrameKind::Avr), 0);
}

// ---------------------------------------------------------------------------
// Reception times and short lines.

struct ShortLineCase {
    const char* name;
    std::string line;
    std::string rxTime;
};
// Test names, not bytes, in failure messages.
void PrintTo(const ShortLineCase& c, std::ostream* os) { *os << c.name; }

class SatnogsShortLine : public ::testing::TestWithParam<ShortLineCase> {};

// Lines with no payload set RxTime and leave the tables and slot 1 untouched. The time is at most
// the line's first 19 characters, so a CR after a full time falls away while one after a shorter
// date stays. The signature case keeps 19 of its 20 characters.
TEST_P(SatnogsShortLine, SetsTheTimeAndMakesNoRecord) {
    const ShortLineCase& c = GetParam();
    TelemetryState state;
    state.Frame().Place(1, 0x77);
    RecordingEvents events;
    ReadSatnogsText(state, c.line, events);
    EXPECT_EQ(state.RxTime(), c.rxTime);
    EXPECT_EQ(state.Count(FrameKind::Stm) + state.Count(FrameKind::Avr), 0);
    EXPECT_EQ(state.Frame().Slot(1), 0x77);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsShortLine,
    ::testing::Values(ShortLineCase{"TwentyCharacters", "2024-05-28 16:19:37|", "2024-05-28 16:19:37"},
                      ShortLineCase{"DateOnly", "2024-05-28", "2024-05-28"},
                      ShortLineCase{"TimeWithCarriageReturn", "2024-05-28 16:19:37\r", "2024-05-28 16:19:37"},
                      ShortLineCase{"ShortWithCarriageReturn", "2024-05-28\r", "2024-05-28\r"},
                      ShortLineCase{"SignatureInTimeColumn", kAvrSig + "0000", kAvrSig + "000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty text has no line to visit, so RxTime keeps its earlier value.
TEST(SatnogsTime, EmptyTextLeavesTheReceptionTime) {
    TelemetryState state;
    state.SetRxTimeText("before");
    RecordingEvents events;
    ReadSatnogsText(state, "", events);
    EXPECT_EQ(state.RxTime(), "before");
}

TEST(SatnogsTime, LastLineVisitedIsTheFirstOfTheFile) {
    TelemetryState state;
    RecordingEvents events;
    // The first line is visited last, so its time is the one that remains.
    ReadSatnogsText(state, F + "\n" + A + "\n" + B + "\n", events);
    EXPECT_EQ(state.RxTime(), Time(9));
}

TEST(SatnogsTime, CarriageReturnsChangeNoSlotAndNoTimeText) {
    // Payloads with extra pairs and an odd final digit, written once with LF and once with CRLF,
    // must give the same times, slots, records and beacon texts.
    const std::vector<std::string> lines = {StmLine(3), AvrLine(4) + "0102", StmLine(5) + "ABC", AvrLine(6)};
    std::string lf, crlf;
    for (const auto& line : lines) {
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    TelemetryState a, b;
    RecordingEvents events;
    ReadSatnogsText(a, lf, events);
    ReadSatnogsText(b, crlf, events);
    EXPECT_EQ(a.RxTime(), b.RxTime());
    for (int k = 1; k <= kFrameSlots; ++k) ASSERT_EQ(a.Frame().Slot(k), b.Frame().Slot(k)) << k;
    ASSERT_EQ(a.Count(FrameKind::Stm), 2);
    ASSERT_EQ(a.Count(FrameKind::Avr), 2);
    ASSERT_EQ(b.Count(FrameKind::Stm), 2);
    ASSERT_EQ(b.Count(FrameKind::Avr), 2);
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(a.Record(FrameKind::Stm, n).rxTime, b.Record(FrameKind::Stm, n).rxTime);
        EXPECT_EQ(a.Record(FrameKind::Stm, n).values, b.Record(FrameKind::Stm, n).values);
        EXPECT_EQ(a.Record(FrameKind::Avr, n).rxTime, b.Record(FrameKind::Avr, n).rxTime);
        EXPECT_EQ(a.Record(FrameKind::Avr, n).values, b.Record(FrameKind::Avr, n).values);
        EXPECT_EQ(a.Record(FrameKind::Avr, n).beaconText, b.Record(FrameKind::Avr, n).beaconText);
    }
}

// A SatNOGS load appends AVR records after those already in the table.
TEST(SatnogsTables, AvrRecordsAppendAfterEarlierOnes) {
    TelemetryState state;
    testing::FillTable(state, FrameKind::Avr, 5);
    RecordingEvents events;
    // V's AVR record goes to place 6, after the five filled ones.
    ReadSatnogsText(state, A + "\n" + V + "\n", events);
    EXPECT_EQ(state.Count(FrameKind::Stm), 1);
    EXPECT_EQ(state.Count(FrameKind::Avr), 6);
    EXPECT_EQ(state.Record(FrameKind::Avr, 6).rxTime, Time(5));
}

// ---------------------------------------------------------------------------
// Files.

TEST(SatnogsFile, ReadsAFileWhoseNameHoldsShellCharacters) {
    testing::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // The name holds spaces, quotes, a dollar sign, a semicolon and non-ASCII bytes. The file must
    // be opened by exactly this name.
    const std::string path = folder / "obs 'pass' \"2\" $HOME;\xC3\xA9.csv";
    const std::string text = F + "\r\n" + A + "\r\n" + V;
    testing::WriteBytes(path, text);

    TelemetryState fromFile, fromText;
    RecordingEvents fileEvents, textEvents;
    ReadSatnogsCsv(fromFile, path, fileEvents);
    ReadSatnogsText(fromText, text, textEvents);
    // Reading the file and reading its text directly must send identical events and make identical
    // records.
    EXPECT_EQ(fileEvents.log, textEvents.log);
    EXPECT_EQ(RxTimes(fromFile, FrameKind::Stm), RxTimes(fromText, FrameKind::Stm));
    EXPECT_EQ(RxTimes(fromFile, FrameKind::Avr), (std::vector<std::string>{Time(5)}));
}

TEST(SatnogsFile, EmptyFileIsReadAsEmptyText) {
    testing::TempFolder folder;
    const std::string path = folder / "empty.csv";
    // An empty file gives the same events as empty text: no pieces, so both summaries carry -1.
    testing::WriteBytes(path, "");
    TelemetryState state;
    RecordingEvents events;
    ReadSatnogsCsv(state, path, events);
    const std::vector<std::string> expected = {
        "busy begins", Summary("records from SatNOGS: ", -1), Summary("after removing duplicates: ", -1),
        "counted 0 0", "busy ends", "file done"};
    EXPECT_EQ(events.log, expected);
}

class SatnogsUnreadable : public ::testing::TestWithParam<const char*> {};

// A missing file, a directory and a path in a missing folder each send "unreadable" with the path
// right after busy begins. They then run as empty text and leave RxTime as it was.
TEST_P(SatnogsUnreadable, IsReportedAndReadAsEmptyText) {
    testing::TempFolder folder;
    const std::string name = GetParam();
    const std::string path = name.empty() ? folder.path() : folder / name;
    TelemetryState state;
    state.SetRxTimeText("before");
    RecordingEvents events;
    ReadSatnogsCsv(state, path, events);
    const std::vector<std::string> expected = {
        "busy begins", "unreadable " + path, Summary("records from SatNOGS: ", -1),
        Summary("after removing duplicates: ", -1), "counted 0 0", "busy ends", "file done"};
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(state.RxTime(), "before");
}

INSTANTIATE_TEST_SUITE_P(Cases, SatnogsUnreadable,
                         ::testing::Values("missing.csv", "", "no such folder/obs.csv"),
                         [](const auto& info) {
                             // Names each case by kind, because the parameters hold characters
                             // that gtest does not accept in test names, and one parameter is
                             // empty.
                             const std::string name = info.param;
                             return name.empty() ? std::string("Directory")
                                                 : name == "missing.csv" ? std::string("MissingFile")
                                                                         : std::string("MissingFolder");
                         });

} // namespace
} // namespace zelvora
