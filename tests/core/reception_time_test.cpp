// Reception times read once when a record is made: the same seconds the
// time axis read from the texts, the form of the text kept, the column
// following the table through emptying and rewriting, and the revision that
// tells a reader of the table when what it read may no longer hold.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/telemetry_state.h"
#include "core/time_text.h"

namespace zelvora {
namespace {

struct TimeCase {
    const char* name;
    const char* text;
    ReceptionTime::Form form;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class ReceptionTimeOf : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ReceptionTimeOf, GivesTheSecondsOfTheTextAndItsForm) {
    const TimeCase& c = GetParam();
    const ReceptionTime time = ReceptionTime::Of(c.text);
    EXPECT_EQ(time.TextForm(), c.form);
    const std::optional<double> seconds = EpochSecondsOfTimeText(c.text);
    EXPECT_EQ(time.Readable(), seconds.has_value());
    if (seconds)
        EXPECT_EQ(time.Seconds(), *seconds); // the very same number: keys and lookups match exactly
    else
        EXPECT_TRUE(std::isnan(time.Seconds()));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReceptionTimeOf,
    ::testing::Values(TimeCase{"kiss", "21.07.2020 14:03:59.250", ReceptionTime::Form::Kiss},
                      TimeCase{"kiss_last_millisecond", "31.12.9999 23:59:59.999", ReceptionTime::Form::Kiss},
                      TimeCase{"kiss_before_1970", "28.02.1969 23:59:59.001", ReceptionTime::Form::Kiss},
                      TimeCase{"kiss_year_zero", "29.02.0000 00:00:00.500", ReceptionTime::Form::Kiss},
                      TimeCase{"satnogs", "2020-07-21 14:03:59", ReceptionTime::Form::Satnogs},
                      TimeCase{"satnogs_before_1970", "1969-12-31 23:59:59", ReceptionTime::Form::Satnogs},
                      TimeCase{"unformable_stamp", kUnformableTimeText, ReceptionTime::Form::None},
                      TimeCase{"empty", "", ReceptionTime::Form::None},
                      TimeCase{"impossible_date", "31.02.2020 10:00:00.000", ReceptionTime::Form::None},
                      TimeCase{"other_text", "21.07.2020 WWWWWWWWWWWW", ReceptionTime::Form::None}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TelemetryRecord* MakeRecord(TelemetryState& state, FrameKind kind, const std::string& rxTime) {
    state.currentRxTime = rxTime;
    return state.NewRecord(kind);
}

TEST(TableTimes, NewRecordNotesEachRecordsTime) {
    TelemetryState state;
    MakeRecord(state, FrameKind::Stm, "21.07.2020 14:00:00.000");
    MakeRecord(state, FrameKind::Stm, "21.07.2020 14:00:00.000"); // one time stamp, two frames
    MakeRecord(state, FrameKind::Avr, "2020-07-21 15:00:00");
    MakeRecord(state, FrameKind::Stm, "no time");
    ASSERT_EQ(state.KnownTimes(FrameKind::Stm), 3);
    ASSERT_EQ(state.KnownTimes(FrameKind::Avr), 1);
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr})
        for (int n = 1; n <= state.Count(kind); ++n)
            EXPECT_EQ(state.Times(kind)[static_cast<std::size_t>(n)], ReceptionTime::Of(state.Record(kind, n).rxTime))
                << "record " << n;
}

// A new load empties the table and makes records 1.. again: the times of
// the earlier load do not count as known for the new records.
TEST(TableTimes, FollowTheTableThroughEmptyingAndRewriting) {
    TelemetryState state;
    for (int n = 1; n <= 5; ++n) MakeRecord(state, FrameKind::Stm, "21.07.2020 14:00:0" + std::to_string(n) + ".000");
    state.EmptyTable(FrameKind::Stm);
    EXPECT_EQ(state.KnownTimes(FrameKind::Stm), 0);
    MakeRecord(state, FrameKind::Stm, "2021-01-01 00:00:00");
    MakeRecord(state, FrameKind::Stm, "2021-01-01 00:00:01");
    ASSERT_EQ(state.KnownTimes(FrameKind::Stm), 2);
    EXPECT_EQ(state.Times(FrameKind::Stm)[2], ReceptionTime::Of("2021-01-01 00:00:01"));

    // A record handed out for writing may get any text: its time and those
    // after it are no longer known, also for records made after it.
    state.MutableRecord(FrameKind::Stm, 2).rxTime = "22.07.2020 00:00:00.000";
    EXPECT_EQ(state.KnownTimes(FrameKind::Stm), 1);
    MakeRecord(state, FrameKind::Stm, "2021-01-01 00:00:02");
    EXPECT_EQ(state.stmCount, 3);
    EXPECT_EQ(state.KnownTimes(FrameKind::Stm), 1);
    // The table emptied again: known from record 1 on.
    state.EmptyTable(FrameKind::Stm);
    MakeRecord(state, FrameKind::Stm, "2021-01-01 00:00:03");
    EXPECT_EQ(state.KnownTimes(FrameKind::Stm), 1);
}

TEST(TableRevision, ChangesWhenRecordsMayHaveChangedNotWhenOneIsAdded) {
    TelemetryState state;
    std::set<std::uint64_t> seen{state.Revision(FrameKind::Stm), state.Revision(FrameKind::Avr)};
    EXPECT_EQ(seen.size(), 2u);
    const auto changes = [&](FrameKind kind) { return seen.insert(state.Revision(kind)).second; };

    MakeRecord(state, FrameKind::Stm, "");
    EXPECT_FALSE(changes(FrameKind::Stm));
    state.MutableRecord(FrameKind::Stm, 1).values[0] = 1.0;
    EXPECT_TRUE(changes(FrameKind::Stm));
    EXPECT_FALSE(changes(FrameKind::Avr));
    state.EmptyTable(FrameKind::Avr);
    EXPECT_TRUE(changes(FrameKind::Avr));
    EXPECT_FALSE(changes(FrameKind::Stm));
    state.EmptyTable(FrameKind::Stm);
    EXPECT_TRUE(changes(FrameKind::Stm));

    // A count set back by hand: the next record rewrites one that was read before.
    for (int n = 0; n < 3; ++n) MakeRecord(state, FrameKind::Stm, "");
    EXPECT_FALSE(changes(FrameKind::Stm));
    state.stmCount = 1;
    MakeRecord(state, FrameKind::Stm, "");
    EXPECT_TRUE(changes(FrameKind::Stm));
    MakeRecord(state, FrameKind::Stm, ""); // beyond any count of this revision
    EXPECT_FALSE(changes(FrameKind::Stm));

    // A table built the same way elsewhere is still another table.
    TelemetryState other;
    EXPECT_TRUE(seen.insert(other.Revision(FrameKind::Stm)).second);
}

} // namespace
} // namespace zelvora
