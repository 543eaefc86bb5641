/*
 * Tests the low-level byte readers: BytesToNumber, which composes a number from a little-endian
 * byte range, and the big-endian slot readers used on a FrameBuffer, with float widening checked
 * down to the NaN bits. It also checks that FrameBuffer slots run from 1 to 512 and that PlaceRun
 * overwrites only the slots it covers. Finally it checks how TelemetryState appends records up to
 * the table capacity and empties one table while leaving the other alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/extractors.h"
#include "tests/support/made_records.h"

namespace zelvora {
namespace {

// Builds a buffer whose slots from firstSlot on hold the given bytes, with all other slots zero.
FrameBuffer BufferWith(int firstSlot, std::vector<std::uint8_t> bytes) {
    FrameBuffer buffer;
    for (std::size_t i = 0; i < bytes.size(); ++i) buffer.Place(firstSlot + static_cast<int>(i), bytes[i]);
    return buffer;
}

TEST(BytesToNumber, ComposesLeastSignificantFirstWithOnlyTheTopByteSigned) {
    // Index first is the least significant byte and last the most significant. Only the last
    // byte's top bit gives a sign, and only when unsignedFlag is false. For example, 00 80 00 80
    // read signed is -128 * 2^24 + 0x80 * 256 = -2147450880. The last case composes bytes 1 and 2
    // only and ignores the 9s around them.
    const struct { std::vector<std::uint8_t> bytes; int first, last; bool unsignedFlag; double expected; } cases[] = {
        {{0x00, 0x80}, 0, 1, true, 32768},
        {{0x00, 0x80}, 0, 1, false, -32768},
        {{0xFE, 0xFF}, 0, 1, false, -2},
        {{0xFF, 0x7F}, 0, 1, false, 32767},
        {{0xFF}, 0, 0, false, 255}, // a single byte is always unsigned
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0, 3, true, 4294967295.0},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0, 3, false, -1},
        {{0x00, 0x80, 0x00, 0x80}, 0, 3, false, -2147450880.0}, // the low 0x80 never carries a sign
        {{9, 0x34, 0x12, 9}, 1, 2, true, 0x1234},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesToNumber(c.bytes.data(), c.first, c.last, c.unsignedFlag), c.expected);
}

TEST(Extractors, ReadBigEndianSlots) {
    // Each reader takes the slot of the most significant byte, and every case places its bytes
    // from slot 40. The signed 16-bit cases check two's complement: FF 38 is -200, while 00 FF
    // stays 255.
    const struct { const char* name; double (*read)(const FrameBuffer&, int); std::vector<std::uint8_t> bytes; double expected; } cases[] = {
        {"U8", ReadU8, {0xFF}, 255},
        {"U16BE top bit", ReadU16BE, {0x80, 0x00}, 32768},
        {"U16BE", ReadU16BE, {0x12, 0x34}, 0x1234},
        {"S16BE -2", ReadS16BE, {0xFF, 0xFE}, -2},
        {"S16BE -20*10", ReadS16BE, {0xFF, 0x38}, -200},
        {"S16BE low byte high", ReadS16BE, {0x00, 0xFF}, 255},
        {"S16BE min", ReadS16BE, {0x80, 0x00}, -32768},
        {"U32BE max", ReadU32BE, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {"U32BE", ReadU32BE, {0x01, 0x02, 0x03, 0x04}, 0x01020304},
        {"F32BE 10", ReadF32BE, {0x41, 0x20, 0x00, 0x00}, 10},
        {"F32BE -2", ReadF32BE, {0xC0, 0x00, 0x00, 0x00}, -2},
        {"F32BE smallest subnormal", ReadF32BE, {0x00, 0x00, 0x00, 0x01}, std::ldexp(1.0, -149)},
        {"F32BE max", ReadF32BE, {0x7F, 0x7F, 0xFF, 0xFF}, 3.4028234663852886e38},
        {"F32BE inf", ReadF32BE, {0x7F, 0x80, 0x00, 0x00}, INFINITY},
        {"F32BE -inf", ReadF32BE, {0xFF, 0x80, 0x00, 0x00}, -INFINITY},
    };
    for (const auto& c : cases) {
        const FrameBuffer buffer = BufferWith(40, c.bytes);
        EXPECT_EQ(c.read(buffer, 40), c.expected) << c.name;
    }
}

// Negative zero compares equal to 0, so the sign bit is checked separately with signbit.
TEST(Extractors, F32NegativeZeroKeepsItsSign) {
    const double value = ReadF32BE(BufferWith(24, {0x80, 0, 0, 0}), 24);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(std::signbit(value));
}

// Copies the double's bits with memcpy so they can be compared exactly, even for NaNs, which never
// compare equal as values.
std::uint64_t BitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(Extractors, F32NanPayloadsReachTheDoubleUnchanged) {
    // Widening moves the float's 23-bit mantissa up by 29 bits, so payload 1 becomes 0x20000000.
    // The quiet bit must stay as it was, which means a signalling NaN stays signalling.
    const struct { std::vector<std::uint8_t> bytes; std::uint64_t bits; } cases[] = {
        {{0x7F, 0xC0, 0x00, 0x00}, 0x7FF8000000000000ull},                         // quiet NaN
        {{0xFF, 0xC0, 0x00, 0x01}, 0xFFF8000020000000ull},                         // negative, payload 1
        {{0x7F, 0x80, 0x00, 0x01}, 0x7FF0000020000000ull},                         // signalling stays signalling
        {{0x7F, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFFE0000000ull},
    };
    for (const auto& c : cases) {
        const double value = ReadF32BE(BufferWith(24, c.bytes), 24);
        EXPECT_TRUE(std::isnan(value));
        EXPECT_EQ(BitsOf(value), c.bits);
    }
}

TEST(FrameBuffer, SlotsOutsideTheBufferReadZeroAndIgnoreWrites) {
    FrameBuffer buffer;
    // Slots are numbered 1 to 512. Slots 0 and 513 lie outside, so writes to them are dropped and
    // reads from them give zero.
    buffer.Place(0, 7);
    buffer.Place(513, 7);
    buffer.Place(512, 9);
    EXPECT_EQ(buffer.Slot(0), 0);
    EXPECT_EQ(buffer.Slot(513), 0);
    EXPECT_EQ(buffer.Slot(512), 9);
    // An extractor reaching past slot 512 reads zeros there.
    EXPECT_EQ(ReadU16BE(buffer, 512), 9 * 256);
}

TEST(FrameBuffer, PlaceRunKeepsAtMost512BytesAndLeavesTheTail) {
    FrameBuffer buffer;
    // Byte i holds i + 1 truncated to eight bits, so slot k holds k modulo 256 and slot 512 holds
    // 0. The 87 bytes past 512 are dropped.
    std::vector<std::uint8_t> longFrame(599);
    for (std::size_t i = 0; i < longFrame.size(); ++i) longFrame[i] = static_cast<std::uint8_t>(i + 1);
    buffer.PlaceRun(longFrame.data(), longFrame.size());
    EXPECT_EQ(buffer.Slot(1), 1);
    EXPECT_EQ(buffer.Slot(512), static_cast<std::uint8_t>(512));

    const std::vector<std::uint8_t> shortFrame(19, 0xAA);
    // A shorter run overwrites slots 1 to 19 only, and slots 20 onward keep the previous frame's
    // bytes.
    buffer.PlaceRun(shortFrame.data(), shortFrame.size());
    EXPECT_EQ(buffer.Slot(19), 0xAA);
    EXPECT_EQ(buffer.Slot(20), 20);
    EXPECT_EQ(buffer.Slot(81), 81);
}

TEST(TelemetryState, NewRecordStopsAtTheCapacityAndKeepsTheRecords) {
    TelemetryState state;
    state.SetRxTimeText("t");
    // Each new record gets the current reception time text "t", and field 31 is marked with the
    // record's 1-based position.
    for (int i = 1; i <= kTableCapacity; ++i) {
        TelemetryRecord* record = state.NewRecord(FrameKind::Avr);
        ASSERT_NE(record, nullptr);
        record->values[31] = i;
    }
    EXPECT_EQ(state.Count(FrameKind::Avr), kTableCapacity);
    // At the capacity, NewRecord returns null and leaves the table as it is. The Stm table is
    // separate and still accepts records.
    EXPECT_EQ(state.NewRecord(FrameKind::Avr), nullptr);
    EXPECT_EQ(state.Count(FrameKind::Avr), kTableCapacity);
    EXPECT_EQ(state.Record(FrameKind::Avr, 1000).values[31], 1000);
    EXPECT_EQ(state.Record(FrameKind::Avr, 1000).rxTime, "t");
    EXPECT_EQ(state.Count(FrameKind::Stm), 0);
    EXPECT_NE(state.NewRecord(FrameKind::Stm), nullptr);
}

TEST(TelemetryState, EmptyTableStartsAgainAtRecordOneAndLeavesTheOtherTable) {
    TelemetryState state;
    testing::AddRecord(state, FrameKind::Stm, "old");
    testing::FillTable(state, FrameKind::Stm, kTableCapacity);
    testing::FillTable(state, FrameKind::Avr, 3);
    state.SetRxTimeText("new");
    // Emptying resets the Stm count to zero. Record 1 then reads with an empty reception time, and
    // the next NewRecord takes the time text set just before.
    state.EmptyTable(FrameKind::Stm);
    EXPECT_EQ(state.Count(FrameKind::Stm), 0);
    EXPECT_EQ(state.Count(FrameKind::Avr), 3);
    EXPECT_EQ(state.Record(FrameKind::Stm, 1).rxTime, ""); // nothing of the records before
    EXPECT_EQ(state.Record(FrameKind::Avr, 3).rxTime, "old");
    state.NewRecord(FrameKind::Stm);
    EXPECT_EQ(state.Record(FrameKind::Stm, 1).rxTime, "new");
}

} // namespace
} // namespace zelvora
