/*
 * Exercises the open-file flow. ResetCountsForOpen empties tables before an open command, and
 * SortFileList and SplitSelectionText turn a file-dialog selection into an ordered path list.
 * LoadSession keeps that list together with the OpenKind that filled it and reads each file in
 * list order into a TelemetryState, reporting through RecordingEvents. LoadList takes an optional
 * before-file callback, which sees CurrentInputPath already set to the coming path and can stop
 * the load by returning false. The session also records each file it read by device and inode, so
 * IsInputFile recognises links and other spellings of the same file.
 */
#include "intake/open_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/recording_events.h"
#include "tests/support/satnogs_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/made_records.h"

namespace zelvora {
namespace {

using testing::RecordingEvents;
using testing::TempFolder;

// 81-byte frames: the signature, then zero bytes.
const std::string kStmLine = "2024-05-28 16:19:37|" + testing::SignatureText(FrameKind::Stm) + std::string(134, '0');
// For the 81 bytes stated above, that is 162 hex digits, the AVR signature text must be 16 digits
// long here and the STM one 28 digits.
const std::string kAvrLine = "2024-05-28 16:19:38|" + testing::SignatureText(FrameKind::Avr) + std::string(146, '0');

// A Kiss open is expected to empty both tables. A Satnogs open empties only STM and keeps the 5
// AVR records, in line with SatNOGS loads appending AVR records.
TEST(OpenCommand, ResetsTheCountsOfItsCommand) {
    struct Case { OpenKind kind; int stm; int avr; };
    for (const Case c : {Case{OpenKind::Kiss, 0, 0}, Case{OpenKind::Satnogs, 0, 5}}) {
        TelemetryState state;
        testing::FillTable(state, FrameKind::Stm, 2);
        // Record 3 gets a text of its own so that reading it after the reset shows whether the old
        // contents were cleared, not just the count.
        testing::AddRecord(state, FrameKind::Stm, "stays");
        testing::FillTable(state, FrameKind::Stm, 7);
        testing::FillTable(state, FrameKind::Avr, 5);
        ResetCountsForOpen(state, c.kind);
        EXPECT_EQ(state.Count(FrameKind::Stm), c.stm);
        EXPECT_EQ(state.Count(FrameKind::Avr), c.avr);
        EXPECT_EQ(state.Record(FrameKind::Stm, 3).rxTime, ""); // an emptied table holds nothing of the command before
        // AVR record 5 keeps its time exactly when the AVR count is kept.
        EXPECT_EQ(state.Record(FrameKind::Avr, 5).rxTime.empty(), c.avr == 0);
    }
}

// given is the order the dialog returned; sorted is the order SortFileList must leave in place.
struct SortCase {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> sorted;
};
// Test names, not bytes, in failure messages.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class FileListSort : public ::testing::TestWithParam<SortCase> {};

// SortFileList sorts in place and compares bytes with ASCII letters folded to lower case. It is
// stable, so names equal after folding keep their given order. Bytes outside ASCII compare by
// their unsigned value, so they come after 'z'. Digits compare as characters, which puts "10"
// before "9". In the underscore case "B" folds to "b" (0x62), which is above "_" (0x5F), so
// "/p/_x" comes first.
TEST_P(FileListSort, IgnoresAsciiLetterCaseAndKeepsEqualNamesInGivenOrder) {
    std::vector<std::string> paths = GetParam().given;
    SortFileList(paths);
    EXPECT_EQ(paths, GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileListSort,
    ::testing::Values(
        SortCase{"DialogOrderReversed", {"/p/b.kss", "/p/a.kss"}, {"/p/a.kss", "/p/b.kss"}},
        SortCase{"CaseIgnored", {"/p/b.kss", "/p/A.kss", "/p/C.kss"}, {"/p/A.kss", "/p/b.kss", "/p/C.kss"}},
        SortCase{"EqualUnderFoldingKeepOrder", {"/p/a.kss", "/p/A.kss", "/p/a.KSS"}, {"/p/a.kss", "/p/A.kss", "/p/a.KSS"}},
        SortCase{"EqualUnderFoldingOtherOrder", {"/p/A.kss", "/p/a.kss"}, {"/p/A.kss", "/p/a.kss"}},
        // "_" (0x5F) sorts after "A" (0x41) but before "a" (0x61): folding puts it first.
        SortCase{"UnderscoreBeforeLetters", {"/p/B", "/p/_x"}, {"/p/_x", "/p/B"}},
        SortCase{"PrefixFirst", {"/p/ab", "/p/a"}, {"/p/a", "/p/ab"}},
        SortCase{"NonAsciiByValue", {"/p/\xE9t\xE9", "/p/z", "/p/\xC9T\xC9"}, {"/p/z", "/p/\xC9T\xC9", "/p/\xE9t\xE9"}},
        SortCase{"DigitsByByte", {"/p/10.kss", "/p/9.kss", "/p/1.kss"}, {"/p/1.kss", "/p/10.kss", "/p/9.kss"}}),
    [](const auto& info) { return std::string(info.param.name); });

// selection is the dialog's text: a single path, or a folder followed by NUL-separated names.
struct SplitCase {
    const char* name;
    std::string selection;
    std::vector<std::string> paths;
};
// Test names, not bytes, in failure messages.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SelectionSplit : public ::testing::TestWithParam<SplitCase> {};

// A text without NUL comes back as one path, unchanged. Otherwise the first piece is the folder,
// and each later piece, even an empty one, becomes folder + "/" + name, kept in the text's order
// and left unsorted.
TEST_P(SelectionSplit, JoinsFolderAndNames) {
    EXPECT_EQ(SplitSelectionText(GetParam().selection), GetParam().paths);
}

using namespace std::string_literals;
// The s literals keep the embedded NUL characters inside the std::string instead of ending it
// there. Quotes, spaces and shell syntax in names come back as plain bytes of the paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionSplit,
    ::testing::Values(
        SplitCase{"OnePath", "/data/passes/orbit12.kss", {"/data/passes/orbit12.kss"}},
        SplitCase{"FolderAndNames", "/data\0b.kss\0a.kss"s, {"/data/b.kss", "/data/a.kss"}},
        SplitCase{"ShellCharacters", "/my data\0a 'b' \"c\".kss\0$(rm -rf x);\xC3\xBC.kss"s,
                  {"/my data/a 'b' \"c\".kss", "/my data/$(rm -rf x);\xC3\xBC.kss"}},
        // One "/" is put between folder and name whatever the folder ends with.
        SplitCase{"FolderWithSlash", "/\0a.kss"s, {"//a.kss"}},
        SplitCase{"EmptyNameKept", "/d\0\0a"s, {"/d/", "/d/a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// SetFileList sorts the list the way SortFileList does and stores the OpenKind beside it.
TEST(LoadSession, SortsTheSelectionAndKeepsItsKind) {
    LoadSession session;
    session.SetFileList({"/p/b.csv", "/p/A.csv"}, OpenKind::Satnogs);
    EXPECT_EQ(session.FileList(), (std::vector<std::string>{"/p/A.csv", "/p/b.csv"}));
    EXPECT_EQ(session.FileListKind(), OpenKind::Satnogs);
}

// Two files chosen as b then a: a is read first, the current input path ends
// as b, and the records of both follow each other.
TEST(LoadSession, LoadsInListOrderAndSetsTheCurrentInputPath) {
    // The second name starts with an upper-case letter and holds a space and quotes. After case
    // folding "a.csv" still sorts before it.
    TempFolder folder;
    const std::string a = folder / "a.csv";
    const std::string b = folder / "B 'two'.csv";
    testing::WriteBytes(a, kStmLine);
    testing::WriteBytes(b, kStmLine + "\n" + kAvrLine);

    LoadSession session;
    // The dialog order is B then a. The folder, a NUL and the names form the selection text that
    // SplitSelectionText expects.
    session.SetFileList(SplitSelectionText(folder.path() + '\0' + "B 'two'.csv" + '\0' + "a.csv"), OpenKind::Satnogs);
    TelemetryState state;
    RecordingEvents events;
    std::vector<std::string> seen;
    // The callback runs before each file and sees CurrentInputPath already set to that file.
    // Returning true lets the load go on, so LoadList reports true.
    EXPECT_TRUE(session.LoadList(state, events, [&](const std::string& path) {
        EXPECT_EQ(session.CurrentInputPath(), path);
        seen.push_back(path);
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{a, b}));
    EXPECT_EQ(session.CurrentInputPath(), b);
    // File a gives one STM record, and file b gives one STM and one AVR record, so counts add up
    // across the list.
    EXPECT_EQ(state.Count(FrameKind::Stm), 2);
    EXPECT_EQ(state.Count(FrameKind::Avr), 1);
    EXPECT_EQ(events.CountOf("file done"), 2);
}

TEST(LoadSession, BeforeFileCanStopTheLoad) {
    TempFolder folder;
    testing::WriteBytes(folder / "1.csv", kStmLine);
    testing::WriteBytes(folder / "2.csv", kStmLine);
    LoadSession session;
    // Sorting puts 1.csv first. The callback lets it through (calls becomes 1) and refuses 2.csv
    // (calls becomes 2), so only one STM record is read.
    session.SetFileList({folder / "2.csv", folder / "1.csv"}, OpenKind::Satnogs);
    TelemetryState state;
    RecordingEvents events;
    int calls = 0;
    EXPECT_FALSE(session.LoadList(state, events, [&](const std::string&) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(state.Count(FrameKind::Stm), 1);
    // The refused file still becomes the current input path, because the path is set before the
    // callback is asked.
    EXPECT_EQ(session.CurrentInputPath(), folder / "2.csv");
}

TEST(LoadSession, MissingFileIsHandedToTheReaderAndTheLoadGoesOn) {
    TempFolder folder;
    testing::WriteBytes(folder / "b.csv", kStmLine);
    LoadSession session;
    // After sorting, a-missing.csv comes first. The reader reports it as unreadable, b.csv is
    // still read, and the load counts as complete.
    session.SetFileList({folder / "b.csv", folder / "a-missing.csv"}, OpenKind::Satnogs);
    TelemetryState state;
    RecordingEvents events;
    EXPECT_TRUE(session.LoadList(state, events));
    EXPECT_EQ(events.CountOf("unreadable " + folder / "a-missing.csv"), 1);
    EXPECT_EQ(state.Count(FrameKind::Stm), 1);
    EXPECT_EQ(session.CurrentInputPath(), folder / "b.csv");
}

// The list keeps the reader of the command that filled it: a later command
// whose dialog was cancelled reloads it as what it is.
TEST(LoadSession, ReloadUsesTheReaderOfTheCommandThatFilledTheList) {
    TempFolder folder;
    testing::WriteBytes(folder / "obs.csv", kStmLine);
    LoadSession session;
    session.SetFileList({folder / "obs.csv"}, OpenKind::Satnogs);
    TelemetryState state;
    RecordingEvents first, reload;
    session.LoadList(state, first);
    // The Kiss reset empties both tables, as the first test shows, so the reload starts from no
    // records.
    ResetCountsForOpen(state, OpenKind::Kiss); // "Open Kissfile" cancelled
    session.LoadList(state, reload);
    // The SatNOGS reader sends two summary events per file, which shows the list was reread as
    // SatNOGS although the last reset was for Kiss.
    EXPECT_EQ(reload.CountOf("summary"), 2); // read by the SatNOGS reader
    EXPECT_EQ(state.Count(FrameKind::Stm), 1);
}

TEST(LoadSession, KissListIsReadByTheKissReader) {
    // A KISS fixture file. The KISS reader sends hex events and no summaries, and that tells which
    // reader ran.
    const std::string peerLog = std::string(ZELVORA_TEST_FIXTURES) + "/gr-satellites-kiss-file-sink.kss";
    LoadSession session;
    session.SetFileList({peerLog}, OpenKind::Kiss);
    TelemetryState state;
    RecordingEvents events;
    session.LoadList(state, events);
    EXPECT_EQ(events.CountOf("summary"), 0);
    EXPECT_GT(events.CountOf("hex "), 0);
    EXPECT_EQ(events.CountOf("file done"), 1);
}

// Same selection twice: the same stmCount both times, while a SatNOGS load
// keeps appending AVR records.
TEST(LoadSession, RepeatedSatnogsCommandAppendsAvrRecords) {
    TempFolder folder;
    // Each run resets STM and keeps AVR, so the STM count stays at 2 while the AVR count grows by
    // one per run.
    testing::WriteBytes(folder / "obs.csv", kStmLine + "\n" + kAvrLine + "\n" + kStmLine + "0\n");
    LoadSession session;
    TelemetryState state;
    RecordingEvents events;
    for (int run = 1; run <= 2; ++run) {
        ResetCountsForOpen(state, OpenKind::Satnogs);
        session.SetFileList({folder / "obs.csv"}, OpenKind::Satnogs);
        session.LoadList(state, events);
        EXPECT_EQ(state.Count(FrameKind::Stm), 2);
        EXPECT_EQ(state.Count(FrameKind::Avr), run);
    }
}

// A hard link shares the read file's inode, a symbolic link resolves to it, and a "./" path names
// it too. A file with equal contents, a file never present and a name never created do not match.
TEST(LoadSession, InputsAreKnownByDeviceAndInode) {
    TempFolder folder;
    const std::string input = folder / "obs.csv";
    testing::WriteBytes(input, kStmLine);
    testing::WriteBytes(folder / "other.csv", kStmLine);
    ASSERT_EQ(::link(input.c_str(), (folder / "hard link.csv").c_str()), 0);
    ASSERT_EQ(::symlink("obs.csv", (folder / "sym link.csv").c_str()), 0);

    LoadSession session;
    // Before any load, no path counts as an input.
    EXPECT_FALSE(session.IsInputFile(input));
    session.SetFileList({input, folder / "never-there.csv"}, OpenKind::Satnogs);
    TelemetryState state;
    RecordingEvents events;
    session.LoadList(state, events);

    // The missing file adds no entry: only files actually read are remembered.
    EXPECT_EQ(session.InputsRead().size(), 1u);
    EXPECT_TRUE(session.IsInputFile(input));
    EXPECT_TRUE(session.IsInputFile(folder / "hard link.csv"));
    EXPECT_TRUE(session.IsInputFile(folder / "sym link.csv"));
    EXPECT_TRUE(session.IsInputFile(folder / "./obs.csv"));
    EXPECT_FALSE(session.IsInputFile(folder / "other.csv"));
    EXPECT_FALSE(session.IsInputFile(folder / "never-there.csv"));
    EXPECT_FALSE(session.IsInputFile(folder / "obs.tlm"));
}

} // namespace
} // namespace zelvora
