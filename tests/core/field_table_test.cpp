/*
 * Checks the static table kFields against the layout the decoders depend on. Each entry's index
 * must equal its position and its slot range must match the width of its extractor. Stm fields 0
 * to 30 lie in slots 20 to 81, Avr fields from 31 on lie in slots 14 to 51, and the fields of one
 * frame come in rising slot order without overlap. Further tests cover display formats, units and
 * tool tips, the unique keys FieldByKey looks up, the partner pairs behind PairOf and the
 * arithmetic of each Conversion.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "core/field_table.h"
#include "core/telemetry_state.h"

namespace zelvora {
namespace {

// Gives the byte width each extractor reads. A value outside the listed enumerators returns 0,
// which then fails the width check.
int WidthOf(Extractor extractor) {
    switch (extractor) {
    case Extractor::U8: return 1;
    case Extractor::U16BE: case Extractor::S16BE: return 2;
    case Extractor::U32BE: case Extractor::F32BE: return 4;
    }
    return 0;
}

TEST(FieldTable, WalksIndicesInOrderWithSlotsInsideEachFrame) {
    ASSERT_EQ(kFields.size(), static_cast<std::size_t>(kFieldCount));
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const FieldSpec& field = kFields[i];
        SCOPED_TRACE(field.caption);
        EXPECT_EQ(field.index, static_cast<int>(i));
        EXPECT_FALSE(field.caption.empty());
        // Slot ranges are inclusive, so a 2-byte field spans firstSlot to firstSlot + 1.
        EXPECT_EQ(field.lastSlot - field.firstSlot + 1, WidthOf(field.extractor));
        EXPECT_GE(field.firstSlot, 14);
        EXPECT_LE(field.lastSlot, 81);
        if (i <= 30) {
            EXPECT_EQ(field.source, FrameKind::Stm);
            EXPECT_GE(field.firstSlot, 20);
            EXPECT_LE(field.lastSlot, 81);
        } else {
            EXPECT_EQ(field.source, FrameKind::Avr);
            EXPECT_GE(field.firstSlot, 14);
            EXPECT_LE(field.lastSlot, 51);
        }
    }
}

TEST(FieldTable, SlotsFollowEachOtherWithoutOverlapInsideEachFrame) {
    // Only field 36 and the beacon text share a slot (30), and the beacon is not a field.
    for (std::size_t i = 1; i < kFields.size(); ++i) {
        // Fields of one frame are listed in slot order, so comparing neighbours is enough. The
        // pair where Stm fields give way to Avr fields is skipped.
        if (kFields[i].source != kFields[i - 1].source) continue;
        EXPECT_GT(kFields[i].firstSlot, kFields[i - 1].lastSlot) << "field " << i;
    }
}

TEST(FieldTable, UnitsFormatsAndToolTipsOfTheGrid) {
    for (const FieldSpec& field : kFields) {
        SCOPED_TRACE(field.index);
        // Fields 6 to 13 and field 34 show two decimals. Fields 6 to 13 and field 39 have units
        // set by a reset, and field 34 is the only other field with a unit.
        const bool twoDecimals = (field.index >= 6 && field.index <= 13) || field.index == 34;
        EXPECT_EQ(field.format == DisplayFormat::TwoDecimals, twoDecimals);
        const bool resetUnit = (field.index >= 6 && field.index <= 13) || field.index == 39;
        EXPECT_EQ(field.unitSetByReset, resetUnit);
        if (!resetUnit && field.index != 34) {
            EXPECT_TRUE(field.unit.empty());
        }
        // Only fields 25 and 26 take their tool tip from a reset. Field 3 has a fixed tool tip,
        // and every other field has none.
        EXPECT_EQ(field.toolTipSetByReset, field.index == 25 || field.index == 26);
        if (field.index != 3 && field.index != 25 && field.index != 26) {
            EXPECT_TRUE(field.toolTip.empty());
        }
    }
    EXPECT_EQ(kFields[6].unit, "mA");
    EXPECT_EQ(kFields[9].unit, "V");
    EXPECT_EQ(kFields[13].unit, "C");
    EXPECT_EQ(kFields[39].unit, "ms");
    EXPECT_EQ(kFields[34].unit, "\xB5T");
    EXPECT_EQ(kFields[3].toolTip, "square root of the summary of squared spin rate for each axis");
    EXPECT_FALSE(kFields[3].toolTipSetByReset);
    EXPECT_EQ(kFields[25].toolTip, "If you press Shift and Click you can see XY-Graphs");
    EXPECT_EQ(kFields[26].toolTip, kFields[25].toolTip);
    // Captions are not unique; everything tells fields apart by index.
    EXPECT_EQ(kFields[43].caption, kFields[27].caption);
    EXPECT_EQ(kFields[44].caption, kFields[32].caption);
}

// Keys name fields in files and on command lines: a key may never repeat,
// and must stay a plain identifier for database columns and shells.
TEST(FieldTable, KeysAreUniquePlainIdentifiers) {
    std::set<std::string_view> keys;
    for (const FieldSpec& field : kFields) {
        SCOPED_TRACE(field.index);
        // insert sets .second to false when the key is already present, which catches repeated
        // keys.
        EXPECT_TRUE(keys.insert(field.key).second) << field.key;
        ASSERT_FALSE(field.key.empty());
        EXPECT_LE(field.key.size(), 32u);
        EXPECT_TRUE(field.key[0] >= 'a' && field.key[0] <= 'z') << field.key;
        for (const char c : field.key) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << field.key;
        // FieldByKey must return the address of the table entry itself. A caption such as "Reset
        // Flag" or an empty key finds nothing.
        EXPECT_EQ(FieldByKey(field.key), &field);
    }
    EXPECT_EQ(FieldByKey("Reset Flag"), nullptr);
    EXPECT_EQ(FieldByKey(""), nullptr);
    // The fields whose captions repeat.
    EXPECT_EQ(kFields[27].key, "stm_reset_flag");
    EXPECT_EQ(kFields[43].key, "avr_reset_flag");
}

TEST(FieldTable, PartnersArePairedBothWaysWithinOneFrame) {
    for (const FieldSpec& field : kFields) {
        // A negative partner means the field has none. Any other partner must differ from the
        // field, point back to it and come from the same frame.
        if (field.partner < 0) continue;
        SCOPED_TRACE(field.index);
        ASSERT_LT(field.partner, kFieldCount);
        const FieldSpec& partner = kFields[static_cast<std::size_t>(field.partner)];
        EXPECT_NE(partner.index, field.index);
        EXPECT_EQ(partner.partner, field.index);
        EXPECT_EQ(partner.source, field.source);
    }
}

TEST(FieldTable, PairsNameTheLowerFieldFirst) {
    // PairOf returns the same pair from either member, lower index first. It returns {-1, -1} for
    // fields without a partner and for out-of-table indices such as -1 and 45.
    const struct { int field; FieldPair pair; } cases[] = {
        {8, {8, 10}}, {10, {8, 10}}, {9, {9, 11}}, {11, {9, 11}}, {12, {12, 13}}, {13, {12, 13}},
        {23, {23, 24}}, {24, {23, 24}}, {25, {25, 26}}, {26, {25, 26}},
        {0, {-1, -1}}, {5, {-1, -1}}, {34, {-1, -1}}, {44, {-1, -1}}, {-1, {-1, -1}}, {45, {-1, -1}},
    };
    for (const auto& c : cases) {
        const FieldPair pair = PairOf(c.field);
        EXPECT_EQ(pair.first, c.pair.first) << c.field;
        EXPECT_EQ(pair.second, c.pair.second) << c.field;
    }
}

TEST(FieldTable, ConversionsRunTheirStepsInOrder) {
    // EXPECT_EQ compares doubles exactly, so each conversion must compute in the same order as the
    // expected values. For example, 6600 / 2000 gives the double nearest 3.3 and 5 / 2.5 is 2.
    // Stm32Temp computes raw * 0.29296875 - 304 + 25, turning 1024 into 21 and 0 into -279. PaTemp
    // divides by 8 and then by 16, turning 3200 into 25.
    const struct { Conversion conversion; double raw; double expected; } cases[] = {
        {Conversion::None, 7, 7},
        {Conversion::Div10, -200, -20},
        {Conversion::Div2000, 6600, 3.3},
        {Conversion::Div2_5, 5, 2},
        {Conversion::Stm32Temp, 1024, 21},
        {Conversion::Stm32Temp, 0, -279},
        {Conversion::Stm32Temp, -1, (-1 * 0.29296875 - 304) + 25},
        {Conversion::PaTemp, 3200, 25},
        {Conversion::PaTemp, -1, -1.0 / 8 / 16},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplyConversion(c.conversion, c.raw), c.expected) << c.raw;
    // A raw value of -1 must give a result below the -279 of a zero raw value, so Stm32Temp scales
    // negative raw values too.
    EXPECT_LT(ApplyConversion(Conversion::Stm32Temp, -1), -279);
}

} // namespace
} // namespace zelvora
