/*
 * Checks that DecodeStmFrame and DecodeAvrFrame read the slot bytes of the state's frame buffer,
 * convert them into the field values of a new record appended to the Stm or Avr table, and copy
 * the reception time text into it. Each case starts from a fresh state, writes a run of bytes with
 * Put, decodes once and reads record 1. The later tests cover which fields each decoder writes,
 * the Avr beacon text, repeated decoding of one buffer and a full table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/decoders.h"
#include "core/field_table.h"
#include "tests/support/made_records.h"

namespace zelvora {
namespace {

// A run of bytes to place in consecutive slots, starting at firstSlot.
struct SlotBytes { int firstSlot; std::vector<std::uint8_t> bytes; };

// Writes the run one slot per byte and leaves every other slot as it was.
void Put(TelemetryState& state, const SlotBytes& run) {
    for (std::size_t i = 0; i < run.bytes.size(); ++i)
        state.Frame().Place(run.firstSlot + static_cast<int>(i), run.bytes[i]);
}

TEST(DecodeStmFrame, FieldValuesFromSlotBytes) {
    // Worked cases: slots 28-29 hold 0xFF38, signed -200, which field 6 divides by 10 to give -20.
    // Slots 30-31 hold 6600, which divided by 2000 gives 3.3. Field 12 turns raw 1024 into 1024 *
    // 0.29296875 - 304 + 25 = 21, and reads 0xFFFF as signed -1. Field 13 divides 3200 by 8 and
    // then by 16 to give 25.
    const struct { SlotBytes slots; int field; double expected; } cases[] = {
        {{20, {0x80, 0x00}}, 0, 32768},
        {{22, {0xC8}}, 1, 200},
        {{26, {0xFF, 0xFE}}, 5, -2},
        {{28, {0xFF, 0x38}}, 6, -20},
        {{30, {0x19, 0xC8}}, 7, 3.3},
        {{32, {0xFF, 0xFB}}, 8, -2},
        {{40, {0x04, 0x00}}, 12, 21},
        {{40, {0x00, 0x00}}, 12, -279},
        {{40, {0xFF, 0xFF}}, 12, (-0.29296875 - 304) + 25},
        {{42, {0x0C, 0x80}}, 13, 25},
        {{60, {0xFF, 0xFF, 0xFF, 0xFF}}, 22, 4294967295.0},
        {{64, {0x80, 0x00}}, 23, -32768},
        {{68, {0x00, 0x01, 0x00, 0x00}}, 25, 65536},
        {{80, {0xAB, 0xCD}}, 30, 0xABCD},
    };
    for (const auto& c : cases) {
        // A fresh state per case, so every other slot is zero and record 1 is the record just
        // decoded.
        TelemetryState state;
        Put(state, c.slots);
        ASSERT_TRUE(DecodeStmFrame(state));
        EXPECT_EQ(state.Record(FrameKind::Stm, 1).values[static_cast<std::size_t>(c.field)], c.expected) << "field " << c.field;
    }
}

TEST(DecodeAvrFrame, FieldValuesFromSlotBytes) {
    const struct { SlotBytes slots; int field; double expected; } cases[] = {
        {{14, {0x01, 0x02}}, 31, 258},
        {{16, {0xFF, 0xFF, 0xFF, 0xFF}}, 32, 4294967295.0},
        {{24, {0x41, 0x20, 0x00, 0x00}}, 34, 10},
        {{24, {0xC0, 0x00, 0x00, 0x00}}, 34, -2},
        {{29, {0x00, 0x41}}, 36, 65},
        {{29, {0xFF, 0xFF}}, 36, -1},
        {{40, {0x00, 0x00, 0x03, 0xE8}}, 39, 1000},
        {{47, {0x05}}, 43, 5},
        {{48, {0x00, 0x00, 0x00, 0x07}}, 44, 7},
    };
    for (const auto& c : cases) {
        TelemetryState state;
        Put(state, c.slots);
        ASSERT_TRUE(DecodeAvrFrame(state));
        EXPECT_EQ(state.Record(FrameKind::Avr, 1).values[static_cast<std::size_t>(c.field)], c.expected) << "field " << c.field;
    }
}

TEST(DecodeAvrFrame, BeaconIsSlots30To35SharingSlot30WithField36) {
    TelemetryState state;
    // Slot 29 holds 0x00 and slot 30 holds 'A', so field 36 reads 0x0041 = 65. The beacon takes
    // the six characters from slot 30 on.
    Put(state, {29, {0x00, 'A', 'B', 'C', 'D', 'E', 'F'}});
    ASSERT_TRUE(DecodeAvrFrame(state));
    EXPECT_EQ(state.Record(FrameKind::Avr, 1).beaconText, "ABCDEF");
    EXPECT_EQ(state.Record(FrameKind::Avr, 1).values[36], 65);
}

TEST(DecodeAvrFrame, BeaconKeepsZeroBytesAndReplacesTheOldTextOfAReusedRecord) {
    TelemetryState state;
    Put(state, {30, {'O', 'L', 'D', 'O', 'L', 'D'}});
    ASSERT_TRUE(DecodeAvrFrame(state));
    state.EmptyTable(FrameKind::Avr); // a reset keeps the records and reuses them
    Put(state, {30, {'N', 0, 'W', 0, 0, 0xB5}});
    ASSERT_TRUE(DecodeAvrFrame(state));
    // The expected string is built with an explicit length of six, so the zero bytes and the high
    // byte must stay in beaconText instead of ending it.
    EXPECT_EQ(state.Record(FrameKind::Avr, 1).beaconText, std::string("N\0W\0\0\xB5", 6));
}

TEST(Decoders, TouchOnlyTheirOwnFieldsAndCopyTheReceptionTime) {
    TelemetryState state;
    // Every slot from 1 to 81 holds 0x11, so any field a decoder writes comes out nonzero, while
    // the fields of the other table must stay zero.
    for (int k = 1; k <= 81; ++k) state.Frame().Place(k, 0x11);
    state.SetRxTimeText("13.09.2020 12:26:40.123");
    ASSERT_TRUE(DecodeStmFrame(state));
    ASSERT_TRUE(DecodeAvrFrame(state));
    const TelemetryRecord& stm = state.Record(FrameKind::Stm, 1);
    const TelemetryRecord& avr = state.Record(FrameKind::Avr, 1);
    for (int i = 0; i < kFieldCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (i <= 30) {
            EXPECT_NE(stm.values[at], 0) << i;
            EXPECT_EQ(avr.values[at], 0) << i;
        } else {
            EXPECT_EQ(stm.values[at], 0) << i;
            EXPECT_NE(avr.values[at], 0) << i;
        }
    }
    EXPECT_TRUE(stm.beaconText.empty());
    EXPECT_EQ(stm.rxTime, "13.09.2020 12:26:40.123");
    EXPECT_EQ(avr.rxTime, "13.09.2020 12:26:40.123");
}

TEST(Decoders, TwoCallsOnOneBufferMakeTwoEqualRecords) {
    TelemetryState state;
    // Decoding neither consumes nor clears the frame buffer, so the second call decodes the same
    // bytes into a second record.
    Put(state, {20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
    state.SetRxTimeText("x");
    ASSERT_TRUE(DecodeStmFrame(state));
    ASSERT_TRUE(DecodeStmFrame(state));
    EXPECT_EQ(state.Count(FrameKind::Stm), 2);
    EXPECT_EQ(state.Record(FrameKind::Stm, 1).values, state.Record(FrameKind::Stm, 2).values);
    EXPECT_EQ(state.Record(FrameKind::Stm, 1).rxTime, state.Record(FrameKind::Stm, 2).rxTime);
}

TEST(Decoders, AFullTableDropsTheFrameAndKeepsItsRecords) {
    TelemetryState state;
    // Capacity-minus-one filler records plus one marked record fill the table. Reading record 1000
    // below reaches the marked record only when the capacity is 1000, as these tests assume.
    testing::FillTable(state, FrameKind::Stm, kTableCapacity - 1);
    testing::AddRecord(state, FrameKind::Stm).values[0] = 42;
    Put(state, {20, {0, 7}});
    // A full table makes the decoder return false without appending or overwriting anything, so
    // the count stays at the capacity and the marked value survives.
    EXPECT_FALSE(DecodeStmFrame(state));
    EXPECT_EQ(state.Count(FrameKind::Stm), kTableCapacity);
    EXPECT_EQ(state.Record(FrameKind::Stm, 1000).values[0], 42);
}

} // namespace
} // namespace zelvora
