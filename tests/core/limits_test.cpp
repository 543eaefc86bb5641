// The limits engine: each value's state with strict bounds and NaN, state
// words, persistence over a table's records, the history's searches and
// summaries, and every fault of a limits file reported with its line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/field_table.h"
#include "core/limits.h"
#include "tests/support/temp_folder.h"

namespace zelvora {
namespace {

// A quiet NaN never compares equal to anything, itself included. The tests therefore check it with
// std::isnan (see the RunCases check) and not with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every key passed here must name a known field, because the result of FieldByKey is dereferenced
// with no check.
int IndexOf(std::string_view key) { return FieldByKey(key)->index; }

// An empty optional means that bound is absent. Persistence defaults to 1, the same default a
// parsed file gives a field that sets none.
FieldLimits Bounds(std::optional<double> redLow, std::optional<double> yellowLow, std::optional<double> yellowHigh,
                   std::optional<double> redHigh, int persistence = 1) {
    // Only the five members named here are set; stateWords stays empty, so these limits carry no
    // words.
    FieldLimits limits;
    limits.redLow = redLow;
    limits.yellowLow = yellowLow;
    limits.yellowHigh = yellowHigh;
    limits.redHigh = redHigh;
    limits.persistence = persistence;
    return limits;
}

// --- One value's state -------------------------------------------------------

struct JudgeCase {
    // The name is also the gtest parameter name, through the lambda at the end of
    // INSTANTIATE_TEST_SUITE_P. It must therefore hold only letters, digits and underscores, and
    // be unique.
    const char* name;
    FieldLimits limits;
    double value;
    LimitState state;
    CrossedBound bound;
};
// Without this overload gtest would print the struct as raw bytes in failure messages; with it
// only the case name shows.
void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

class JudgeCases : public ::testing::TestWithParam<JudgeCase> {};

// Comparing the names rather than the enum values makes a failure print readable text instead of
// bare integers.
TEST_P(JudgeCases, GiveTheStateAndTheBoundCrossed) {
    const JudgeCase& c = GetParam();
    const LimitJudgement judgement = c.limits.Judge(c.value);
    EXPECT_EQ(LimitStateName(judgement.state), LimitStateName(c.state));
    EXPECT_EQ(CrossedBoundName(judgement.bound), CrossedBoundName(c.bound));
}

// Bounds are strict: a value equal to a bound stays on its inner side. With 1, 2, 8, 9, the value
// 1 is yellow, not red, and 2 is green, not yellow.
const FieldLimits kAll = Bounds(1, 2, 8, 9);

// Worked through the cases: 0.999 is below red_low 1, so it is Red/RedLow. 1.999 is not below 1
// but is below yellow_low 2, so it is Yellow/YellowLow. NaN is red even with no bounds at all.
// When red_low equals yellow_low (both 2), 1.5 is reported red, so the red bounds win over the
// yellow ones.
INSTANTIATE_TEST_SUITE_P(
    Bounds, JudgeCases,
    ::testing::Values(
        JudgeCase{"BelowRedLow", kAll, 0.999, LimitState::Red, CrossedBound::RedLow},
        JudgeCase{"AtRedLowIsYellow", kAll, 1, LimitState::Yellow, CrossedBound::YellowLow},
        JudgeCase{"BelowYellowLow", kAll, 1.999, LimitState::Yellow, CrossedBound::YellowLow},
        JudgeCase{"AtYellowLowIsGreen", kAll, 2, LimitState::Green, CrossedBound::None},
        JudgeCase{"Inside", kAll, 5, LimitState::Green, CrossedBound::None},
        JudgeCase{"AtYellowHighIsGreen", kAll, 8, LimitState::Green, CrossedBound::None},
        JudgeCase{"AboveYellowHigh", kAll, 8.001, LimitState::Yellow, CrossedBound::YellowHigh},
        JudgeCase{"AtRedHighIsYellow", kAll, 9, LimitState::Yellow, CrossedBound::YellowHigh},
        JudgeCase{"AboveRedHigh", kAll, 9.001, LimitState::Red, CrossedBound::RedHigh},
        JudgeCase{"NaNIsRed", kAll, kNaN, LimitState::Red, CrossedBound::NotANumber},
        JudgeCase{"MinusInfinity", kAll, -kInf, LimitState::Red, CrossedBound::RedLow},
        JudgeCase{"PlusInfinity", kAll, kInf, LimitState::Red, CrossedBound::RedHigh},
        JudgeCase{"RedHighAlone", Bounds({}, {}, {}, 9), 1e9, LimitState::Red, CrossedBound::RedHigh},
        JudgeCase{"RedHighAloneInside", Bounds({}, {}, {}, 9), -1e9, LimitState::Green, CrossedBound::None},
        JudgeCase{"YellowLowAlone", Bounds({}, 2, {}, {}), -1e9, LimitState::Yellow, CrossedBound::YellowLow},
        JudgeCase{"EqualRedAndYellowLow", Bounds(2, 2, {}, {}), 1.5, LimitState::Red, CrossedBound::RedLow},
        JudgeCase{"NoBoundsNaNIsStillRed", Bounds({}, {}, {}, {}), kNaN, LimitState::Red,
                  CrossedBound::NotANumber},
        JudgeCase{"NegativeRange", Bounds(-40, -20, -5, 0), -30, LimitState::Yellow, CrossedBound::YellowLow}),
    [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

// A word belongs only to a value that equals a code exactly. -0.0 compares equal to 0, so it gets
// "Idle", while 0.999999, NaN and the infinities get the empty string.
TEST(FieldLimits, WordsAreForValuesThatAreExactlyACode) {
    FieldLimits limits;
    // Words are kept as ISO-8859-1 bytes (0xF6 and 0xDF here) and come back byte for byte.
    limits.stateWords = {{0, "Idle"}, {1, "Beacon"}, {-1, "Off"}, {2, "Gr\xF6\xDF" "e"}};
    EXPECT_EQ(limits.WordFor(0), "Idle");
    EXPECT_EQ(limits.WordFor(-0.0), "Idle");
    EXPECT_EQ(limits.WordFor(1), "Beacon");
    EXPECT_EQ(limits.WordFor(-1), "Off");
    EXPECT_EQ(limits.WordFor(2), "Gr\xF6\xDF" "e");
    for (double other : {1.5, 0.999999, 3.0, kNaN, kInf, -kInf, 1e300, -1e300})
        EXPECT_EQ(limits.WordFor(other), "") << other;
    // Default limits have no words, so every value gives the empty string, the same as a value
    // with no matching code.
    EXPECT_EQ(FieldLimits{}.WordFor(0), "");
}

// --- Persistence over records ---------------------------------------------

struct Change {
    // The number of the record at which the new state is reported. Records count from 1.
    int record;
    LimitState from;
    LimitState to;
    // The value of that reporting record, which can be NaN (see NaNCompletesTheRun).
    double value;
};

struct RunCase {
    const char* name;
    int persistence;
    // The test feeds these values to pa_temp in order, as records 1, 2 and so on.
    std::vector<double> values; // records 1.. of the field
    std::vector<Change> changes;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunCases : public ::testing::TestWithParam<RunCase> {};

// Single-letter aliases, so the expected changes in the cases below fit on one line.
constexpr LimitState G = LimitState::Green;
constexpr LimitState Y = LimitState::Yellow;
constexpr LimitState R = LimitState::Red;

// pa_temp (STM32) with bounds 1, 2, 8, 9: 5 green, 8.5 yellow, 9.5 red.
TEST_P(RunCases, TakeANewStateAfterThatManyRecordsInARow) {
    const RunCase& c = GetParam();
    const int field = IndexOf("pa_temp");
    LimitSet set;
    // The persistence differs per case; the bounds are fixed, so 5 is green, 8.5 yellow and 9.5
    // red.
    set.Set(field, Bounds(1, 2, 8, 9, c.persistence));
    LimitTracker tracker(set);
    std::vector<LimitTransition> changes;
    // Every field starts at 0 and only pa_temp changes between records. The other STM fields have
    // no limits in this set.
    std::array<double, kFieldCount> values{};
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        values[static_cast<std::size_t>(field)] = c.values[i];
        // Feed appends any state changes to `changes`, so the vector gathers all transitions in
        // record order.
        tracker.Feed(FrameKind::Stm, static_cast<int>(i) + 1, values, changes);
    }
    ASSERT_EQ(changes.size(), c.changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].kind, FrameKind::Stm);
        EXPECT_EQ(changes[i].field, field);
        EXPECT_EQ(changes[i].record, c.changes[i].record);
        EXPECT_EQ(changes[i].from, c.changes[i].from);
        EXPECT_EQ(changes[i].to, c.changes[i].to);
        // NaN values cannot be matched with EXPECT_EQ, so a NaN expectation only requires a NaN
        // result.
        if (std::isnan(c.changes[i].value))
            EXPECT_TRUE(std::isnan(changes[i].value));
        else
            EXPECT_EQ(changes[i].value, c.changes[i].value);
    }
    // The tracker starts green, so a case that expects no change must still be green at the end.
    const LimitState last = c.changes.empty() ? G : c.changes.back().to;
    EXPECT_EQ(tracker.Current(field), last);
}

INSTANTIATE_TEST_SUITE_P(
    Persistence, RunCases,
    ::testing::Values(
        RunCase{"StartsGreen", 1, {5, 5}, {}},
        RunCase{"OneTakesEachChange", 1, {5, 8.5, 9.5, 9.6, 5}, {{2, G, Y, 8.5}, {3, Y, R, 9.5}, {5, R, G, 5}}},
        RunCase{"OneFromTheFirstRecord", 1, {9.5}, {{1, G, R, 9.5}}},
        RunCase{"ThreeDatedByTheRecordCompletingTheRun", 3, {5, 9.5, 9.6, 9.7, 9.8}, {{4, G, R, 9.7}}},
        RunCase{"ThreeBrokenOneRecordShort", 3, {9.5, 9.6, 5, 9.5, 9.6, 5, 8.5, 8.6}, {}},
        RunCase{"ThreeNeedsOneState", 3, {8.5, 8.6, 9.5, 9.6, 9.7}, {{5, G, R, 9.7}}},
        RunCase{"ThreeBackToGreen", 3, {9.5, 9.5, 9.5, 5, 5, 9.5, 5, 5, 5}, {{3, G, R, 9.5}, {9, R, G, 5}}},
        RunCase{"ThreeYellowThenRed", 3, {8.5, 8.5, 8.5, 9.5, 9.5, 9.5}, {{3, G, Y, 8.5}, {6, Y, R, 9.5}}},
        RunCase{"NaNRunsAsRed", 2, {kNaN, 9.5, kNaN}, {{2, G, R, 9.5}}},
        RunCase{"NaNCompletesTheRun", 2, {9.5, kNaN}, {{2, G, R, kNaN}}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// A record judges only the fields of its own frame: the other frame's values
// in the array are start values or left over, not telemetry.
TEST(LimitTracker, JudgesOnlyTheRecordsOwnFields) {
    const int stm = IndexOf("pa_temp");
    const int avr = IndexOf("runtime");
    LimitSet set;
    set.Set(stm, Bounds({}, {}, {}, 9));
    set.Set(avr, Bounds({}, {}, {}, 9));
    LimitTracker tracker(set);
    std::array<double, kFieldCount> values{};
    // Both values lie above red_high 9 and would turn red if judged. Which one changes shows which
    // frame's fields the tracker looked at.
    values[static_cast<std::size_t>(stm)] = 100;
    values[static_cast<std::size_t>(avr)] = 100;
    std::vector<LimitTransition> changes;
    // Fed as an AVR record, only runtime turns red; pa_temp keeps its green state although its
    // value is 100.
    tracker.Feed(FrameKind::Avr, 1, values, changes);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].field, avr);
    EXPECT_EQ(changes[0].kind, FrameKind::Avr);
    EXPECT_EQ(tracker.Current(stm), G);
    tracker.Feed(FrameKind::Stm, 1, values, changes);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].field, stm);
    // Reset of the STM table returns the STM fields to green and leaves the AVR field's red state
    // alone.
    tracker.Reset(FrameKind::Stm);
    EXPECT_EQ(tracker.Current(stm), G);
    EXPECT_EQ(tracker.Current(avr), R);
}

// A field with words and no bounds holds codes, not a range: always green,
// NaN too.
TEST(LimitTracker, AFieldWithoutBoundsStaysGreen) {
    const int field = IndexOf("tx_mode");
    LimitSet set;
    FieldLimits words;
    words.stateWords = {{1, "Beacon"}};
    set.Set(field, words);
    LimitTracker tracker(set);
    std::array<double, kFieldCount> values{};
    // Judge calls NaN red even with no bounds (NoBoundsNaNIsStillRed). The test expects the
    // tracker to report nothing anyway for a field with words and no bounds.
    values[static_cast<std::size_t>(field)] = kNaN;
    std::vector<LimitTransition> changes;
    tracker.Feed(FrameKind::Stm, 1, values, changes);
    EXPECT_TRUE(changes.empty());
}

// --- The history ------------------------------------------------------------

TEST(LimitHistory, AnswersStatesAtRecordsAndSummarisesWhatLeftGreen) {
    const int pa = IndexOf("pa_temp");         // STM32
    const int volt = IndexOf("voltage_3v3");   // STM32, before pa_temp in index order
    const int runtime = IndexOf("runtime");    // AVR
    LimitSet set;
    set.Set(pa, Bounds(1, 2, 8, 9));
    // Persistence 2 with only yellow_low 3. The 2.5 values at records 1 and 2 turn yellow at
    // record 2; the 3.3 values turn green at record 4; the 2 values turn yellow at record 6.
    set.Set(volt, Bounds({}, 3, {}, {}, 2));
    // 9 is above yellow_high 8 and there is no red bound, so the one AVR record is yellow.
    set.Set(runtime, Bounds({}, {}, 8, {}));
    LimitHistory history(set);

    // Records:      1    2    3    4    5    6
    // pa_temp:      5    8.5  9.5  5    9.5  9.5
    // voltage_3v3:  2.5  2.5  3.3  3.3  2    2   (persistence 2)
    const std::vector<std::pair<double, double>> stm = {{5, 2.5}, {8.5, 2.5}, {9.5, 3.3}, {5, 3.3}, {9.5, 2}, {9.5, 2}};
    std::array<double, kFieldCount> values{};
    for (std::size_t i = 0; i < stm.size(); ++i) {
        values[static_cast<std::size_t>(pa)] = stm[i].first;
        values[static_cast<std::size_t>(volt)] = stm[i].second;
        history.Feed(FrameKind::Stm, static_cast<int>(i) + 1, values);
    }
    // runtime is set only after the STM records, so each STM record's array holds runtime at 0,
    // which is not judged in STM records anyway.
    values[static_cast<std::size_t>(runtime)] = 9;
    history.Feed(FrameKind::Avr, 1, values);

    // In record order, within a record in field order.
    const std::vector<std::pair<int, int>> order = {{2, volt}, {2, pa},   {3, pa},  {4, volt},
                                                    {4, pa},   {5, pa},   {6, volt}};
    // The extra change is the AVR runtime turning yellow, which comes after all the STM changes.
    ASSERT_EQ(history.Changes().size(), order.size() + 1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(history.Changes()[i].record, order[i].first) << i;
        EXPECT_EQ(history.Changes()[i].field, order[i].second) << i;
    }
    EXPECT_EQ(history.Changes().back().kind, FrameKind::Avr);

    // Indexed by record number. Record 0, before any record, is green; record 7, past the last
    // one, keeps record 6's state. pa_temp goes G, Y, R, G, R, R over records 1 to 6. voltage_3v3
    // is still green at record 1 because its run of two is not yet complete.
    const std::vector<LimitState> paStates = {G, G, Y, R, G, R, R, R};
    const std::vector<LimitState> voltStates = {G, G, Y, Y, G, G, Y, Y};
    for (int record = 0; record < static_cast<int>(paStates.size()); ++record) {
        EXPECT_EQ(history.StateAt(pa, record), paStates[static_cast<std::size_t>(record)]) << record;
        EXPECT_EQ(history.StateAt(volt, record), voltStates[static_cast<std::size_t>(record)]) << record;
    }
    EXPECT_EQ(history.StateAt(runtime, 1), Y);
    // A field with no limits answers green at any record.
    EXPECT_EQ(history.StateAt(IndexOf("id"), 3), G);

    // The summary holds only the fields that ever left green, in field-index order: voltage_3v3,
    // pa_temp, then runtime.
    const std::vector<FieldLimitSummary> summary = history.Summary();
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0].field, volt);
    EXPECT_EQ(summary[0].worst, Y);
    // Counted from the persisted state, not the raw value. Record 3 holds 3.3 but still counts as
    // yellow, because the green run completes only at record 4.
    EXPECT_EQ(summary[0].recordsOut, 3); // records 2, 3, 6
    EXPECT_EQ(summary[0].firstRecord, 2);
    EXPECT_EQ(summary[0].lastRecord, 6);
    EXPECT_EQ(summary[1].field, pa);
    EXPECT_EQ(summary[1].worst, R);
    EXPECT_EQ(summary[1].recordsOut, 4); // records 2, 3, 5, 6
    EXPECT_EQ(summary[1].firstRecord, 2);
    EXPECT_EQ(summary[1].lastRecord, 6);
    EXPECT_EQ(summary[2].field, runtime);

    // A table emptied: its changes and summaries go, the other table's stay.
    history.Reset(FrameKind::Stm);
    ASSERT_EQ(history.Changes().size(), 1u);
    EXPECT_EQ(history.Changes()[0].field, runtime);
    EXPECT_EQ(history.StateAt(pa, 6), G);
    ASSERT_EQ(history.Summary().size(), 1u);
    values[static_cast<std::size_t>(pa)] = 9.5;
    // Record numbers start again from 1 after the reset. With persistence 1, a single 9.5 turns
    // pa_temp red at once.
    history.Feed(FrameKind::Stm, 1, values);
    EXPECT_EQ(history.StateAt(pa, 1), R);
    EXPECT_EQ(history.Summary()[0].firstRecord, 1);
}

// The history keeps its own copy of the limits: loading others meanwhile
// does not change what it judges by.
TEST(LimitHistory, KeepsTheLimitsItWasMadeWith) {
    const int pa = IndexOf("pa_temp");
    auto set = std::make_unique<LimitSet>();
    set->Set(pa, Bounds({}, {}, {}, 9));
    LimitHistory history(*set);
    // The set is destroyed before any record is fed. A red judgement at 10 can then only come from
    // limits the history copied when it was made.
    set.reset();
    std::array<double, kFieldCount> values{};
    values[static_cast<std::size_t>(pa)] = 10;
    history.Feed(FrameKind::Stm, 1, values);
    EXPECT_EQ(history.StateAt(pa, 1), R);
}

// --- The file ---------------------------------------------------------------

TEST(ParseLimits, ReadsBoundsPersistenceAndWords) {
    // The second argument names the text in error messages. "[tx_mode.states]" gives tx_mode its
    // words, and the UTF-8 "Ä" in the text is stored as the ISO-8859-1 byte 0xC4.
    const LimitsRead read = ParseLimits("# an example\n"
                                        "[battery_voltage_tx]\n"
                                        "red_low = 3\n"
                                        "yellow_low = 3.5\n"
                                        "yellow_high = 4.2\n"
                                        "red_high = 4.3\n"
                                        "persistence = 2\n"
                                        "\n"
                                        "[tx_mode.states]\n"
                                        "0 = \"Idle\"\n"
                                        "1 = \"Beacon\"\n"
                                        "-1 = \"\xC3\x84rger\"\n"
                                        "\n"
                                        "[pa_temp]\n"
                                        "red_high = 60\n",
                                        "limits.toml");
    // On success limits is set and error is empty; on failure it is the other way round (see
    // FileErrorCases).
    ASSERT_TRUE(read.limits) << read.error;
    EXPECT_EQ(read.error, "");
    const LimitSet& set = *read.limits;
    EXPECT_FALSE(set.Empty());
    const FieldLimits* battery = set.Of(IndexOf("battery_voltage_tx"));
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->redLow, 3.0);
    EXPECT_EQ(battery->yellowLow, 3.5);
    EXPECT_EQ(battery->yellowHigh, 4.2);
    EXPECT_EQ(battery->redHigh, 4.3);
    EXPECT_EQ(battery->persistence, 2);
    EXPECT_TRUE(battery->stateWords.empty());

    const FieldLimits* mode = set.Of(IndexOf("tx_mode"));
    ASSERT_NE(mode, nullptr);
    // A field set only through its states table has no bounds and the default persistence of 1.
    EXPECT_FALSE(mode->HasBounds());
    EXPECT_EQ(mode->persistence, 1);
    EXPECT_EQ(mode->WordFor(1), "Beacon");
    EXPECT_EQ(mode->WordFor(-1), "\xC4rger"); // ISO-8859-1 bytes

    const FieldLimits* pa = set.Of(IndexOf("pa_temp"));
    ASSERT_NE(pa, nullptr);
    // A bound the file leaves out stays an empty optional rather than becoming 0.
    EXPECT_FALSE(pa->redLow);
    EXPECT_EQ(pa->redHigh, 60.0);
    // Of gives null for a field the file does not list, and for indices outside 0 to kFieldCount -
    // 1.
    EXPECT_EQ(set.Of(IndexOf("id")), nullptr);
    EXPECT_EQ(set.Of(-1), nullptr);
    EXPECT_EQ(set.Of(kFieldCount), nullptr);
}

TEST(ParseLimits, AnEmptyFileSetsNoLimits) {
    const LimitsRead read = ParseLimits("# nothing yet\n", "limits.toml");
    ASSERT_TRUE(read.limits);
    EXPECT_TRUE(read.limits->Empty());
}

// The message is compared whole, as file name, 1-based line, then text.
struct FileErrorCase {
    const char* name;
    std::string text;
    std::string error; // the whole message
};
void PrintTo(const FileErrorCase& c, std::ostream* os) { *os << c.name; }

class FileErrorCases : public ::testing::TestWithParam<FileErrorCase> {};

// Any fault rejects the whole file: no limits come back, and there is exactly one message.
TEST_P(FileErrorCases, GiveOneMessageWithTheLine) {
    const FileErrorCase& c = GetParam();
    const LimitsRead read = ParseLimits(c.text, "lim.toml");
    EXPECT_FALSE(read.limits);
    EXPECT_EQ(read.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FileErrorCases,
    ::testing::Values(
        FileErrorCase{"UnknownFieldKey", "[pa_temp]\nred_high = 60\n\n[battery_volt_tx]\nred_low = 3.3\n",
                      "lim.toml:4: unknown field key \"battery_volt_tx\" (zelvora-decode --list-fields)"},
        FileErrorCase{"FieldNotATable", "# c\npa_temp = 60\n", "lim.toml:2: pa_temp must be a table ([pa_temp])"},
        FileErrorCase{"UnknownSetting", "[pa_temp]\nred_high = 60\nred_hi = 70\n",
                      "lim.toml:3: unknown setting \"red_hi\" for pa_temp (red_low, yellow_low, yellow_high, "
                      "red_high, persistence, states)"},
        FileErrorCase{"BoundAString", "[pa_temp]\n\nyellow_high = \"40\"\n",
                      "lim.toml:3: pa_temp.yellow_high is not a number"},
        FileErrorCase{"BoundABoolean", "[pa_temp]\nred_low = true\n", "lim.toml:2: pa_temp.red_low is not a number"},
        FileErrorCase{"BoundNaN", "[pa_temp]\nred_high = nan\n", "lim.toml:2: pa_temp.red_high is not a number"},
        FileErrorCase{"RedLowAboveYellowLow", "[pa_temp]\nyellow_low = 4\nred_low = 5\n",
                      "lim.toml:3: red_low 5 is above yellow_low 4"},
        FileErrorCase{"YellowHighAboveRedHigh", "[pa_temp]\nyellow_high = 40.5\n\nred_high = 40\n",
                      "lim.toml:4: yellow_high 40.5 is above red_high 40"},
        FileErrorCase{"YellowLowAboveYellowHigh", "[pa_temp]\nyellow_low = 30\nyellow_high = 20\n",
                      "lim.toml:3: yellow_low 30 is above yellow_high 20"},
        FileErrorCase{"RedLowAboveRedHigh", "[pa_temp]\nred_low = 30\nred_high = 20\n",
                      "lim.toml:3: red_low 30 is above red_high 20"},
        FileErrorCase{"PersistenceZero", "[pa_temp]\npersistence = 0\n",
                      "lim.toml:2: pa_temp.persistence must be a whole number of records, 1 or more"},
        FileErrorCase{"PersistenceNegative", "[pa_temp]\npersistence = -2\n",
                      "lim.toml:2: pa_temp.persistence must be a whole number of records, 1 or more"},
        FileErrorCase{"PersistenceNotAnInteger", "[pa_temp]\nred_high = 1\npersistence = 2.5\n",
                      "lim.toml:3: pa_temp.persistence must be a whole number of records, 1 or more"},
        FileErrorCase{"PersistenceHuge", "[pa_temp]\npersistence = 9999999999\n",
                      "lim.toml:2: pa_temp.persistence must be a whole number of records, 1 or more"},
        FileErrorCase{"StateCodeNotAnInteger", "[tx_mode.states]\n0 = \"Idle\"\nbeacon = \"Beacon\"\n",
                      "lim.toml:3: state code \"beacon\" is not an integer"},
        FileErrorCase{"StateCodeAFraction", "[tx_mode.states]\n\"1.5\" = \"Half\"\n",
                      "lim.toml:2: state code \"1.5\" is not an integer"},
        FileErrorCase{"StateCodeTwice", "[tx_mode.states]\n1 = \"a\"\n01 = \"b\"\n",
                      "lim.toml:3: state code 1 is given twice"},
        FileErrorCase{"StateCodeTwiceOtherOrder", "[tx_mode.states]\n01 = \"a\"\n1 = \"b\"\n",
                      "lim.toml:3: state code 1 is given twice"},
        FileErrorCase{"WordNotAString", "[tx_mode.states]\n0 = \"Idle\"\n1 = 2\n",
                      "lim.toml:3: the word for state code 1 is not a string"},
        FileErrorCase{"WordBeyondLatin1", "[tx_mode.states]\n1 = \"\xCE\xA9mega\"\n",
                      "lim.toml:2: the word for state code 1 has a character outside ISO-8859-1"},
        FileErrorCase{"StatesNotATable", "[tx_mode]\nstates = 1\n",
                      "lim.toml:2: tx_mode.states must be a table of codes and words"},
        // Of several faults the earliest line's, whatever order toml++ keeps keys in.
        FileErrorCase{"EarliestLineFirst", "[pa_temp]\nred_hi = 1\n[aaa]\n",
                      "lim.toml:2: unknown setting \"red_hi\" for pa_temp (red_low, yellow_low, yellow_high, "
                      "red_high, persistence, states)"}),
    [](const ::testing::TestParamInfo<FileErrorCase>& info) { return std::string(info.param.name); });

// TOML syntax: the message is toml++'s, its line the fault's.
TEST(ParseLimits, SyntaxErrorsGiveTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[pa_temp]\nred_low = \n", "lim.toml:2: "},
        {"[pa_temp]\nred_low = 1\n\n[pa_temp]\n", "lim.toml:4: "},
        {"[pa_temp]\nred_low = 1\nred_low = 2\n", "lim.toml:3: "},
        {"# \xB5T in ISO-8859-1\n", "lim.toml:1: "},
        {"[pa_temp\n", "lim.toml:1: "},
    };
    for (const auto& [text, prefix] : cases) {
        const LimitsRead read = ParseLimits(text, "lim.toml");
        EXPECT_FALSE(read.limits) << text;
        EXPECT_EQ(read.error.substr(0, prefix.size()), prefix) << read.error;
        EXPECT_GT(read.error.size(), prefix.size()) << text;
    }
}

TEST(ReadLimitsFile, ReadsAFileAndNamesOneItCannotRead) {
    testing::TempFolder folder;
    // CRLF line endings are accepted, and line numbers still count one per line.
    testing::WriteBytes(folder / "limits.toml", "[pa_temp]\r\nred_high = 60\r\n");
    const LimitsRead good = ReadLimitsFile(folder / "limits.toml");
    ASSERT_TRUE(good.limits) << good.error;
    EXPECT_EQ(good.limits->Of(IndexOf("pa_temp"))->redHigh, 60.0);

    testing::WriteBytes(folder / "bad.toml", "[pa_temp]\r\nred_high = \"x\"\r\n");
    // Given a path, the path itself replaces the file name in the message.
    EXPECT_EQ(ReadLimitsFile(folder / "bad.toml").error, folder / "bad.toml" + ":2: pa_temp.red_high is not a number");

    // A file that cannot be opened gives the path, then "cannot be read:" and the system's error
    // text.
    EXPECT_EQ(ReadLimitsFile(folder / "missing.toml").error,
              folder / "missing.toml" + ": cannot be read: No such file or directory");
    EXPECT_EQ(ReadLimitsFile(folder.path()).error, folder.path() + ": cannot be read: Is a directory");
    // A path below a regular file cannot be opened either; only the missing limits are checked,
    // not the message.
    EXPECT_FALSE(ReadLimitsFile(folder / "limits.toml/below").limits);
}

} // namespace
} // namespace zelvora
