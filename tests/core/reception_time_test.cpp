// Reception times read once when a record is made: the same seconds the
// time axis read from the texts, the form of the text kept, the column
// following the table through emptying, and the revision that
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

// A KISS time stamp's time is handed to the state as a number beside its
// text: the very time that reading the text back gives.
TEST(ReceptionTimeOfKissMillis, IsTheTimeOfTheStampsText) {
    for (const std::uint64_t millis : {std::uint64_t{0}, std::uint64_t{999}, std::uint64_t{1595340239250},
                                       std::uint64_t{86'400'000} * 365 * 30 + 1, kLastFormableMillis}) {
        SCOPED_TRACE(millis);
        EXPECT_EQ(ReceptionTime::OfKissMillis(millis), ReceptionTime::Of(TimeTextFromMillis(millis)));
    }
}

TelemetryRecord* MakeRecord(TelemetryState& state, FrameKind kind, const std::string& rxTime) {
    state.SetRxTimeText(rxTime);
    return state.NewRecord(kind);
}

void ExpectTimesOfTexts(const TelemetryState& state, FrameKind kind) {
    const std::span<const ReceptionTime> times = state.Table(kind).Times();
    ASSERT_EQ(times.size(), static_cast<std::size_t>(state.Count(kind)));
    for (int n = 1; n <= state.Count(kind); ++n)
        EXPECT_EQ(times[static_cast<std::size_t>(n - 1)], ReceptionTime::Of(state.Record(kind, n).rxTime))
            << "record " << n;
}

TEST(TableTimes, NewRecordNotesEachRecordsTime) {
    TelemetryState state;
    MakeRecord(state, FrameKind::Stm, "21.07.2020 14:00:00.000");
    MakeRecord(state, FrameKind::Stm, "21.07.2020 14:00:00.000"); // one time stamp, two frames
    MakeRecord(state, FrameKind::Avr, "2020-07-21 15:00:00");
    MakeRecord(state, FrameKind::Stm, "no time");
    state.SetRxTime("21.07.2020 14:00:01.000", ReceptionTime::OfKissMillis(1595340001000));
    state.NewRecord(FrameKind::Avr);
    ExpectTimesOfTexts(state, FrameKind::Stm);
    ExpectTimesOfTexts(state, FrameKind::Avr);
    EXPECT_FALSE(state.Table(FrameKind::Stm).Times()[2].Readable());
}

// A new load empties the table and makes records 1.. again: the times of
// the earlier load are not those of the new records.
TEST(TableTimes, FollowTheTableThroughEmptying) {
    TelemetryState state;
    for (int n = 1; n <= 5; ++n) MakeRecord(state, FrameKind::Stm, "21.07.2020 14:00:0" + std::to_string(n) + ".000");
    state.EmptyTable(FrameKind::Stm);
    EXPECT_TRUE(state.Table(FrameKind::Stm).Times().empty());
    MakeRecord(state, FrameKind::Stm, "2021-01-01 00:00:00");
    MakeRecord(state, FrameKind::Stm, "2021-01-01 00:00:01");
    ExpectTimesOfTexts(state, FrameKind::Stm);
    EXPECT_EQ(state.Table(FrameKind::Stm).Times()[1], ReceptionTime::Of("2021-01-01 00:00:01"));
    // The same text again after another text is read afresh, not taken from the text before.
    MakeRecord(state, FrameKind::Stm, "2021-01-01 00:00:00");
    ExpectTimesOfTexts(state, FrameKind::Stm);
}

TEST(TableRevision, ChangesWhenTheTableIsEmptiedNotWhenARecordIsAdded) {
    TelemetryState state;
    std::set<std::uint64_t> seen{state.Revision(FrameKind::Stm), state.Revision(FrameKind::Avr)};
    EXPECT_EQ(seen.size(), 2u);
    const auto changes = [&](FrameKind kind) { return seen.insert(state.Revision(kind)).second; };

    MakeRecord(state, FrameKind::Stm, "");
    EXPECT_FALSE(changes(FrameKind::Stm));
    state.EmptyTable(FrameKind::Avr);
    EXPECT_TRUE(changes(FrameKind::Avr));
    EXPECT_FALSE(changes(FrameKind::Stm));
    state.EmptyTable(FrameKind::Stm);
    EXPECT_TRUE(changes(FrameKind::Stm));
    // Emptied and filled to more than before: still told apart from the first filling.
    for (int n = 0; n < 3; ++n) MakeRecord(state, FrameKind::Stm, "");
    EXPECT_FALSE(changes(FrameKind::Stm));
    state.EmptyTable(FrameKind::Stm);
    for (int n = 0; n < 4; ++n) MakeRecord(state, FrameKind::Stm, "");
    EXPECT_TRUE(changes(FrameKind::Stm));
}

} // namespace
} // namespace zelvora
