/*
 * Tests RecordView: how it turns record N of the STM and AVR tables of a TelemetryState into
 * display texts using a given decimal separator, and how it handles positions and empty tables.
 * StateWith builds a state with matching STM and AVR records at each position. Refresh, MoveTo and
 * ClearValues are each exercised against such states, including states with no STM records.
 */
#include <gtest/gtest.h>

#include "core/record_view.h"

#include <memory>

#include "tests/support/made_records.h"

namespace zelvora {
namespace {

// Record n of each table carries values made from n, so the test can tell which record a view is
// showing.
std::unique_ptr<TelemetryState> StateWith(int stmCount) {
    auto state = std::make_unique<TelemetryState>();
    for (int n = 1; n <= stmCount; ++n) {
        // For n from 1 to 9 the time text reads 0n.01.1970, so record 2 is dated 02.01.1970.
        TelemetryRecord& stm = testing::AddRecord(*state, FrameKind::Stm, "0" + std::to_string(n) + ".01.1970 00:00:00.000");
        stm.values[0] = n;
        // For n = 2 this is -1.0, which the first test expects as "-1,00" when the separator is a
        // comma.
        stm.values[6] = -n * 0.5;
        TelemetryRecord& avr = testing::AddRecord(*state, FrameKind::Avr);
        // Every AVR record has 1.005 here, which the first test expects as "1,01".
        avr.values[34] = 1.005;
        avr.values[44] = 100 + n;
        avr.beaconText = "BEACN" + std::to_string(n);
    }
    return state;
}

TEST(RecordView, ShowsRecordNOfBothTablesByFormat) {
    const auto owned = StateWith(3);
    const TelemetryState& state = *owned;
    RecordView view;
    view.position = 2;
    ASSERT_TRUE(view.Refresh(state, ','));
    EXPECT_EQ(view.counterText, "#2 / 3");
    EXPECT_EQ(view.valueTexts[0], "2");
    EXPECT_EQ(view.valueTexts[6], "-1,00");
    EXPECT_EQ(view.valueTexts[7], "0,00");
    EXPECT_EQ(view.valueTexts[34], "1,01");
    EXPECT_EQ(view.valueTexts[44], "102");
    EXPECT_EQ(view.rxTimeLabel, "02.01.1970 00:00:00.000");
    EXPECT_EQ(view.beaconLabel, "BEACN2");
}

// A position above the count is lowered to the count; a later, larger table keeps that lowered
// position.
TEST(RecordView, PositionMovesDownToTheCountAndStaysAtLeastOne) {
    RecordView view;
    view.position = 7;
    ASSERT_TRUE(view.Refresh(*StateWith(3), '.'));
    EXPECT_EQ(view.position, 3);
    EXPECT_EQ(view.maximum, 3);
    // A larger load keeps the position.
    ASSERT_TRUE(view.Refresh(*StateWith(10), '.'));
    EXPECT_EQ(view.position, 3);
    EXPECT_EQ(view.counterText, "#3 / 10");
}

// With no STM records, Refresh returns false and leaves every text and the position as they were.
TEST(RecordView, NoStmRecordLeavesEverythingAsItWas) {
    RecordView view;
    view.position = 3;
    ASSERT_TRUE(view.Refresh(*StateWith(5), '.'));
    const RecordView before = view;
    EXPECT_FALSE(view.Refresh(*StateWith(0), '.'));
    EXPECT_EQ(view.position, 3);
    EXPECT_EQ(view.maximum, 5);
    EXPECT_EQ(view.counterText, before.counterText);
    EXPECT_EQ(view.valueTexts, before.valueTexts);
    EXPECT_EQ(view.beaconLabel, before.beaconLabel);
    // The next load with records shows the old position again, not record 0.
    ASSERT_TRUE(view.Refresh(*StateWith(4), '.'));
    EXPECT_EQ(view.counterText, "#3 / 4");
}

// Each case gives a requested n and the position expected after clamping it to 1..120.
TEST(RecordView, MoveToClampsToTheRecords) {
    const auto owned = StateWith(120);
    const TelemetryState& state = *owned;
    const struct { int n; int position; } cases[] = {{3, 3}, {0, 1}, {-5, 1}, {120, 120}, {500, 120}};
    for (const auto& c : cases) {
        RecordView view;
        ASSERT_TRUE(view.MoveTo(c.n, state, '.'));
        EXPECT_EQ(view.position, c.position) << c.n;
        EXPECT_EQ(view.counterText, CounterText(c.position, 120));
    }
    RecordView empty;
    EXPECT_FALSE(empty.MoveTo(5, *StateWith(0), '.'));
    EXPECT_EQ(empty.position, 1);
}

// The beacon and counter texts must survive ClearValues.
TEST(RecordView, ClearValuesEmptiesOnlyTheValueBoxes) {
    RecordView view;
    ASSERT_TRUE(view.Refresh(*StateWith(1), '.'));
    view.ClearValues();
    for (const std::string& text : view.valueTexts) EXPECT_TRUE(text.empty());
    EXPECT_EQ(view.beaconLabel, "BEACN1");
    EXPECT_EQ(view.counterText, "#1 / 1");
}

} // namespace
} // namespace zelvora
