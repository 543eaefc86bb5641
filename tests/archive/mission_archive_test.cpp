// The mission archive's engine: frames kept once with their receptions,
// records in time order, ranges, the stations' shares.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "archive/mission_archive.h"
#include "archive/time_forms.h"
#include "core/field_table.h"
#include "core/kiss_framing.h"
#include "core/kiss_reader.h"
#include "export/csv_export.h"
#include "export/field_list.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/recording_events.h"
#include "tests/support/satnogs_text.h"
#include "tests/support/temp_folder.h"

namespace zelvora::archive {
namespace {

using testing::Bytes;

// Base instant in Unix milliseconds; every log below places its receptions as offsets from it, so
// 10000 means ten seconds later.
constexpr std::uint64_t kNoon = 1595332800000ULL; // 21.07.2020 12:00:00.000

// Beacon n of a kind: the signature, then n in the bytes after it, so that
// beacons differ from one another.
Bytes Beacon(FrameKind kind, std::uint8_t n) {
    // Starts from the kind's signature frame; only bytes 40 and 60 change with n.
    Bytes frame = testing::TelemetryFrame(kind);
    frame[40] = n;
    // n * 7 wraps modulo 256: n = 2 gives 14, and n = 0xC0 gives 1344, kept as 0x40.
    frame[60] = static_cast<std::uint8_t>(n * 7);
    return frame;
}

// One reception in a log: the Unix-millisecond stamp and the frame heard at that instant.
struct Heard {
    std::uint64_t millis;
    Bytes frame;
};

// A KISS log: each frame after its stamp.
std::string WriteLog(const testing::TempFolder& folder, const std::string& name, const std::vector<Heard>& frames) {
    Bytes bytes;
    for (const Heard& heard : frames) {
        // The stamp frame goes just before its frame, so the reader pairs each stamp with the
        // frame that follows it.
        AppendKissFrame(bytes, testing::TimeStampFrame(heard.millis));
        AppendKissFrame(bytes, heard.frame);
    }
    const std::string path = folder / name;
    // Binary mode keeps the framing bytes unchanged. The stream is a temporary, so it is flushed
    // and closed before the path is returned and read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::unique_ptr<MissionArchive> OpenArchive(const testing::TempFolder& folder) {
    std::string error;
    // Each test opens a fresh database in its own temporary folder, so no archive carries over
    // between tests.
    auto archive = MissionArchive::Open(folder / "mission.db", error);
    // EXPECT rather than ASSERT, because ASSERT_* cannot be used in a function that returns a
    // value; the text Open left in error is printed on failure.
    EXPECT_NE(archive, nullptr) << error;
    return archive;
}

AddedCounts Add(MissionArchive& archive, const std::string& path, const std::string& station = "") {
    // The station is empty unless a test names one.
    EXPECT_TRUE(AddInputFile(archive, OpenKind::Kiss, path, station)) << archive.Error();
    // Read after AddInputFile so the counts describe this one file: a second add of the same log
    // reports 0 frames added and 3 already held.
    return archive.BatchCounts();
}

std::vector<std::string> TimesOf(const TelemetryState& state, FrameKind kind) {
    std::vector<std::string> times;
    // Tests compare these rxTime texts, in table order, against expected lists.
    for (const TelemetryRecord& record : state.Table(kind).Records()) times.push_back(record.rxTime);
    return times;
}

TEST(MissionArchive, AddingAFileTwiceAddsNothing) {
    testing::TempFolder folder;
    const auto archive = OpenArchive(folder);
    const std::string log = WriteLog(folder, "pass.kss",
                                     {{kNoon, Beacon(FrameKind::Stm, 1)}, {kNoon + 10000, Beacon(FrameKind::Avr, 2)},
                                      {kNoon + 20000, testing::Frame82(0x00)}});
    // A fresh archive turns all three stamped frames into new frames, with no receptions added to
    // frames already kept.
    const AddedCounts first = Add(*archive, log, "OK0ZV");
    EXPECT_EQ(first.framesAdded, 3);
    EXPECT_EQ(first.receptionsAdded, 0);
    const AddedCounts second = Add(*archive, log, "OK0ZV");
    EXPECT_EQ(second.framesAdded, 0);
    EXPECT_EQ(second.receptionsAdded, 0);
    // On the second add each frame is found already held, and no duplicate reception from the same
    // station is counted.
    EXPECT_EQ(second.alreadyHeld, 3);
    EXPECT_EQ(archive->FrameCount(), 3);
}

// The same beacon heard by two stations: one frame while the second
// reception lies within 600 s of the first, two beyond; the record takes the
// earliest time, whichever station's file came first.
struct TransmissionCase {
    const char* name;
    // Must not be negative, since it is cast to unsigned and added to kNoon.
    std::int64_t apart;     // ms from station A's reception to B's
    bool laterFileFirst;    // B's file is added before A's
    // 1 when the two receptions merge into one frame, 2 when they stay apart.
    std::int64_t frames;
    // Expected STM rxTime texts in read order.
    std::vector<std::string> stmTimes;
};

class SameTransmission : public ::testing::TestWithParam<TransmissionCase> {};

TEST_P(SameTransmission, GivesOneFrameWithTwoReceptionsWithin600Seconds) {
    const TransmissionCase& c = GetParam();
    testing::TempFolder folder;
    const auto archive = OpenArchive(folder);
    const Bytes beacon = Beacon(FrameKind::Stm, 5);
    const std::string a = WriteLog(folder, "a.kss", {{kNoon, beacon}});
    const std::string b = WriteLog(folder, "b.kss", {{kNoon + static_cast<std::uint64_t>(c.apart), beacon}});
    // Adding B first checks that the earlier reception still gives the record's time when it
    // arrives second. Batch counts are checked only in the usual order.
    if (c.laterFileFirst) {
        Add(*archive, b, "B");
        Add(*archive, a, "A");
    } else {
        Add(*archive, a, "A");
        const AddedCounts second = Add(*archive, b, "B");
        // A merge adds one reception and no frame; two separate frames add one frame and no
        // reception.
        EXPECT_EQ(second.receptionsAdded, c.frames == 1 ? 1 : 0);
        EXPECT_EQ(second.framesAdded, c.frames == 1 ? 0 : 1);
    }
    EXPECT_EQ(archive->FrameCount(), c.frames);

    TelemetryState state;
    testing::RecordingEvents events;
    RecordFrames frames;
    // The optional RecordFrames output lists the frames behind the records in read order, so
    // frames.stm[0] is the frame of the first STM record.
    ASSERT_TRUE(archive->ReadRecords({}, state, events, &frames));
    EXPECT_EQ(TimesOf(state, FrameKind::Stm), c.stmTimes);
    ASSERT_EQ(frames.stm.size(), c.stmTimes.size());
    const auto stations = archive->StationsOfFrame(frames.stm[0]);
    ASSERT_TRUE(stations);
    const std::vector<std::string> expected =
        c.frames == 1 ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"A"};
    EXPECT_EQ(*stations, expected);
}

// 600000 ms still merges and 601000 ms does not, so the window's bound is inclusive. The second
// time, 12:10:01, is kNoon plus 601 s.
INSTANTIATE_TEST_SUITE_P(
    Receptions, SameTransmission,
    ::testing::Values(
        TransmissionCase{"FewSecondsApart", 4000, false, 1, {"21.07.2020 12:00:00.000"}},
        TransmissionCase{"EarlierStationAddedLast", 4000, true, 1, {"21.07.2020 12:00:00.000"}},
        TransmissionCase{"Exactly600SecondsApart", 600000, false, 1, {"21.07.2020 12:00:00.000"}},
        TransmissionCase{"601SecondsApart", 601000, false, 2, {"21.07.2020 12:00:00.000", "21.07.2020 12:10:01.000"}}),
    [](const ::testing::TestParamInfo<TransmissionCase>& info) { return std::string(info.param.name); });

TEST(MissionArchive, RecordsComeInTimeOrderWhateverOrderTheFilesCameIn) {
    testing::TempFolder folder;
    const auto archive = OpenArchive(folder);
    Bytes both = Beacon(FrameKind::Stm, 9);
    const Bytes avr = testing::SignatureBytes(FrameKind::Avr);
    // Copying the AVR signature to byte 50 gives one frame with both signatures, so it yields an
    // STM record and an AVR record, both at 12:00:04.
    std::copy(avr.begin(), avr.end(), both.begin() + 50);
    // The later pass first; within it, a frame with both signatures.
    Add(*archive, WriteLog(folder, "late.kss", {{kNoon + 3000, Beacon(FrameKind::Stm, 3)}, {kNoon + 4000, both}}));
    Add(*archive, WriteLog(folder, "early.kss",
                           {{kNoon + 1000, Beacon(FrameKind::Stm, 1)}, {kNoon + 2000, Beacon(FrameKind::Avr, 2)},
                            {kNoon + 3000, Beacon(FrameKind::Stm, 4)}}));
    TelemetryState state;
    testing::RecordingEvents events;
    ASSERT_TRUE(archive->ReadRecords({}, state, events));
    // Equal times keep the order in which the frames reached the archive.
    EXPECT_EQ(TimesOf(state, FrameKind::Stm),
              (std::vector<std::string>{"21.07.2020 12:00:01.000", "21.07.2020 12:00:03.000", "21.07.2020 12:00:03.000",
                                        "21.07.2020 12:00:04.000"}));
    EXPECT_EQ(TimesOf(state, FrameKind::Avr),
              (std::vector<std::string>{"21.07.2020 12:00:02.000", "21.07.2020 12:00:04.000"}));
    // Five files' worth of frames give five lines: the double-signature frame gives one hex line
    // though it gives two records.
    EXPECT_EQ(events.hexLines.size(), 5u);
    // Index 2 is the third frame in time order: +1000, +2000, then beacon 3 at +3000. The first 23
    // characters are its KISS-form time text.
    EXPECT_EQ(events.hexLines[2].substr(0, 23), "21.07.2020 12:00:03.000");
    EXPECT_NE(events.hexLines[2].find(testing::DumpText(Beacon(FrameKind::Stm, 3))), std::string::npos);
}

// from <= t < to, at a day's and at a second's bound.
struct RangeCase {
    const char* name;
    // Empty text leaves that bound open.
    const char* from;
    const char* to;
    std::vector<std::string> times;
};

class ArchiveRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ArchiveRange, TakesFromItsStartUpToItsEnd) {
    const RangeCase& c = GetParam();
    testing::TempFolder folder;
    const auto archive = OpenArchive(folder);
    constexpr std::uint64_t kMidnight = 1595376000000ULL; // 22.07.2020 00:00:00.000
    // One millisecond before midnight, at midnight, one second after, and a day after, so each
    // range case sits on a bound.
    Add(*archive, WriteLog(folder, "days.kss",
                           {{kMidnight - 1, Beacon(FrameKind::Stm, 1)},
                            {kMidnight, Beacon(FrameKind::Stm, 2)},
                            {kMidnight + 1000, Beacon(FrameKind::Stm, 3)},
                            {kMidnight + 86400000, Beacon(FrameKind::Stm, 4)}}));
    TimeRange range;
    // The first character is tested for the end of the string: an empty text sets no bound.
    if (*c.from != '\0') range.from = ParseRangeBound(c.from);
    if (*c.to != '\0') range.to = ParseRangeBound(c.to);
    TelemetryState state;
    testing::RecordingEvents events;
    ASSERT_TRUE(archive->ReadRecords(range, state, events));
    EXPECT_EQ(TimesOf(state, FrameKind::Stm), c.times);
}

// OneDay drops the next midnight and UpToASecond drops 00:00:01.000, so the end is exclusive.
// Empty has from equal to to, which leaves nothing.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ArchiveRange,
    ::testing::Values(RangeCase{"OneDay", "2020-07-22", "2020-07-23",
                                {"22.07.2020 00:00:00.000", "22.07.2020 00:00:01.000"}},
                      RangeCase{"FromASecondOn", "2020-07-22T00:00:01", "",
                                {"22.07.2020 00:00:01.000", "23.07.2020 00:00:00.000"}},
                      RangeCase{"UpToASecond", "", "2020-07-22T00:00:01",
                                {"21.07.2020 23:59:59.999", "22.07.2020 00:00:00.000"}},
                      RangeCase{"Empty", "2020-07-22T00:00:01", "2020-07-22T00:00:01", {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(MissionArchive, RangeBoundsAreReadAsUtcDatesAndTimes) {
    // One day after the epoch is 86400000 ms.
    EXPECT_EQ(ParseRangeBound("1970-01-02"), 86400000);
    EXPECT_EQ(ParseRangeBound("2020-07-21T12:00:00"), static_cast<std::int64_t>(kNoon));
    // All are refused: a space instead of T, an unpadded month, 30 February, day-first order, hour
    // 25, and empty text.
    for (const char* bad : {"2020-07-21 12:00:00", "2020-7-21", "2020-02-30", "21.07.2020", "2020-07-21T25:00:00", ""})
        EXPECT_EQ(ParseRangeBound(bad), std::nullopt) << bad;
}

// Time texts come back byte for byte: from their instant where the form gives
// them again, else as they were kept.
TEST(MissionArchive, TimeTextsAreKeptAsTheSourceGaveThem) {
    for (const char* text : {"21.07.2020 12:00:00.250", "2020-07-21 12:00:00", "1969-12-31 23:59:59",
                             "--.--.---- --:--:--.---", "2020-07-21 12:00:0x", "2020-07-21T12:00:00"}) {
        // Each text becomes an instant plus the form it was written in. When no form gives the
        // text back, it is stored whole as Kept.
        const StoredTime stored = StoreTime(text);
        const std::string back = stored.form == TimeForm::Kept ? std::string(text) : TimeTextOf(stored.millis, stored.form);
        EXPECT_EQ(back, text);
    }
    EXPECT_EQ(StoreTime("2020-07-21 12:00:00").form, TimeForm::Satnogs);
    EXPECT_EQ(StoreTime("21.07.2020 12:00:00.250").form, TimeForm::Kiss);
    // Text that does not parse still stores an instant, kUnreadableMillis, next to its kept text.
    EXPECT_EQ(StoreTime("2020-07-21 12:00:0x").millis, kUnreadableMillis);
}

// A kept frame holds the slots the decoders read.
TEST(MissionArchive, EveryFieldLiesInTheKeptBytes) {
    // Each field's last slot must lie within the bytes the archive keeps per frame; so must the
    // beacon's last slot, its first slot plus its length minus one.
    for (const FieldSpec& field : kFields) EXPECT_LE(static_cast<std::size_t>(field.lastSlot), kTelemetryDataBytes);
    EXPECT_LE(static_cast<std::size_t>(kBeaconFirstSlot + kBeaconLength - 1), kTelemetryDataBytes);
}

TEST(MissionArchive, ReadingGivesTheRecordsAndLinesOfAFileLoad) {
    testing::TempFolder folder;
    const auto archive = OpenArchive(folder);
    // Beacon n = 0xC0 puts the KISS frame-end byte at byte 40, and byte 70 takes the escape byte,
    // so both special bytes must be escaped in the log and come back unescaped from the archive.
    Bytes escaped = Beacon(FrameKind::Avr, 0xC0);
    escaped[70] = kFesc;
    const std::string log = WriteLog(folder, "pass.kss",
                                     {{kNoon, Beacon(FrameKind::Stm, 1)}, {kNoon + 500, escaped},
                                      {kNoon + 700, testing::Frame82(0x00)}, {kNoon + 900, Beacon(FrameKind::Stm, 2)}});
    // No station is named, so the add uses the empty default.
    Add(*archive, log);

    TelemetryState loaded, read;
    testing::RecordingEvents loadEvents, readEvents;
    ReadKissLog(loaded, log, loadEvents);
    ASSERT_TRUE(archive->ReadRecords({}, read, readEvents));
    // The same log, read directly and read back from the archive, must give the same hex lines,
    // full CSV and AVR CSV, byte for byte.
    EXPECT_EQ(readEvents.hexLines, loadEvents.hexLines);
    std::string loadedCsv, readCsv;
    WriteCsv(loaded, AllFieldColumns(), '.', [&](std::string_view piece) { loadedCsv += piece; });
    WriteCsv(read, AllFieldColumns(), '.', [&](std::string_view piece) { readCsv += piece; });
    EXPECT_EQ(readCsv, loadedCsv);
    std::string loadedAvr, readAvr;
    WriteCsv(loaded, AvrFieldColumns(), '.', [&](std::string_view piece) { loadedAvr += piece; });
    WriteCsv(read, AvrFieldColumns(), '.', [&](std::string_view piece) { readAvr += piece; });
    EXPECT_EQ(readAvr, loadedAvr);
    // Also compares the second STM time entry directly, apart from its CSV text.
    EXPECT_EQ(read.Table(FrameKind::Stm).Times()[1], loaded.Table(FrameKind::Stm).Times()[1]);
}

TEST(MissionArchive, StationsShareTheirFrames) {
    testing::TempFolder folder;
    const auto archive = OpenArchive(folder);
    // Both stations hear beacon 2, one second apart, which is within the merge window, so it
    // becomes one shared frame. Each station then has exactly one frame that only it heard.
    Add(*archive, WriteLog(folder, "a.kss", {{kNoon, Beacon(FrameKind::Stm, 1)}, {kNoon + 60000, Beacon(FrameKind::Stm, 2)}}),
        "OK0ZV");
    Add(*archive, WriteLog(folder, "b.kss", {{kNoon + 61000, Beacon(FrameKind::Stm, 2)}, {kNoon + 120000, Beacon(FrameKind::Avr, 3)}}),
        "DL0ABC");
    const auto stations = archive->Stations();
    ASSERT_TRUE(stations);
    ASSERT_EQ(stations->size(), 2u);
    // The second-added station comes first although the other one heard earlier, so the list is
    // not ordered by first reception.
    const StationSummary& b = (*stations)[0];
    const StationSummary& a = (*stations)[1];
    EXPECT_EQ(b.station, "DL0ABC");
    EXPECT_EQ(b.frames, 2);
    // first is this station's own reception of the shared beacon (12:01:01), not the merged
    // frame's earlier time: first and last are counted per station.
    EXPECT_EQ(b.first, "21.07.2020 12:01:01.000");
    EXPECT_EQ(b.last, "21.07.2020 12:02:00.000");
    EXPECT_EQ(b.onlyHere, 1);
    EXPECT_EQ(a.station, "OK0ZV");
    EXPECT_EQ(a.frames, 2);
    EXPECT_EQ(a.first, "21.07.2020 12:00:00.000");
    EXPECT_EQ(a.last, "21.07.2020 12:01:00.000");
    EXPECT_EQ(a.onlyHere, 1);
}

// A SatNOGS line and a KISS frame of the same bytes are one transmission; the
// frame's hex-dump line comes once a KISS station heard it.
TEST(MissionArchive, SatnogsAndKissReceptionsOfOneFrameMeet) {
    testing::TempFolder folder;
    const auto archive = OpenArchive(folder);
    const Bytes beacon = Beacon(FrameKind::Stm, 4);
    const std::string csv = folder / "satnogs.csv";
    std::ofstream(csv, std::ios::binary)
        << "2020-07-21 11:59:58|" << testing::HexText(std::span(beacon).subspan(1)) << "\n";
    ASSERT_TRUE(AddInputFile(*archive, OpenKind::Satnogs, csv, "satnogs-1234"));
    TelemetryState state;
    testing::RecordingEvents events;
    ASSERT_TRUE(archive->ReadRecords({}, state, events));
    EXPECT_EQ(TimesOf(state, FrameKind::Stm), std::vector<std::string>{"2020-07-21 11:59:58"});
    EXPECT_TRUE(events.hexLines.empty());

    // The KISS reception comes two seconds after the SatNOGS one, so it is added to the kept frame
    // as a reception and makes no new frame.
    EXPECT_EQ(Add(*archive, WriteLog(folder, "pass.kss", {{kNoon, beacon}}), "OK0ZV").receptionsAdded, 1);
    // The same state is read into again and still holds one record, so a read replaces the tables
    // rather than adding to them.
    ASSERT_TRUE(archive->ReadRecords({}, state, events));
    // The record keeps the earlier SatNOGS time in its SatNOGS text form.
    EXPECT_EQ(TimesOf(state, FrameKind::Stm), std::vector<std::string>{"2020-07-21 11:59:58"});
    ASSERT_EQ(events.hexLines.size(), 1u);
    // The hex line carries the record's time text followed by a colon.
    EXPECT_EQ(events.hexLines[0].substr(0, 20), "2020-07-21 11:59:58:");
}

} // namespace
} // namespace zelvora::archive
