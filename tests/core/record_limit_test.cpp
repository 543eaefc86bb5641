// The record limit of the tables (MAX_RECORDS, --max-records): how many
// records a table takes at each limit, what stays of the records when it is
// full, and that the tables grow with the records rather than the limit.
#include <gtest/gtest.h>

#include <malloc.h>
#include <memory>

#include <climits>
#include <cstring>

#include "core/kiss_reader.h"
#include "core/reader_events.h"
#include "core/telemetry_state.h"
#include "../support/kiss_bytes.h"

namespace zelvora {
namespace {

using testing::Bytes;
using testing::Frame82;
using testing::SignatureBytes;

struct LimitCase {
    const char* name;
    int limit;
    int offered; // records asked for
    int kept;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class RecordLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RecordLimit, TableTakesRecordsUpToTheLimitAndKeepsThem) {
    const LimitCase& c = GetParam();
    TelemetryState state;
    state.SetMaxRecords(c.limit);
    int refused = 0;
    for (int n = 1; n <= c.offered; ++n) {
        state.SetRxTimeText(std::to_string(n));
        TelemetryRecord* record = state.NewRecord(FrameKind::Stm);
        if (record == nullptr) {
            ++refused;
            continue;
        }
        record->values[0] = n;
    }
    EXPECT_EQ(state.Count(FrameKind::Stm), c.kept);
    EXPECT_EQ(refused, c.offered - c.kept);
    // Every record stays where it was made, through the table's growth; a
    // refused record changes none of them.
    for (int n = 1; n <= c.kept; ++n) {
        EXPECT_EQ(state.Record(FrameKind::Stm, n).values[0], n);
        EXPECT_EQ(state.Record(FrameKind::Stm, n).rxTime, std::to_string(n));
    }
    // The other table is untouched and still takes records.
    EXPECT_EQ(state.Count(FrameKind::Avr), 0);
    EXPECT_NE(state.NewRecord(FrameKind::Avr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RecordLimit,
    ::testing::Values(LimitCase{"no_limit", 0, 5000, 5000}, LimitCase{"one", 1, 3, 1},
                      LimitCase{"default_exactly_full", kTableCapacity, 1000, 1000},
                      LimitCase{"default_over", kTableCapacity, 1003, 1000}, LimitCase{"one_more", 1001, 1003, 1001},
                      LimitCase{"one_more_exactly_full", 1001, 1001, 1001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordLimit, ALimitBelowTheCountRefusesFurtherRecordsAndKeepsTheOldOnes) {
    TelemetryState state;
    state.SetMaxRecords(0);
    for (int n = 1; n <= 20; ++n) state.NewRecord(FrameKind::Avr)->values[31] = n;
    state.SetMaxRecords(10);
    EXPECT_EQ(state.NewRecord(FrameKind::Avr), nullptr);
    EXPECT_EQ(state.Count(FrameKind::Avr), 20);
    EXPECT_EQ(state.Record(FrameKind::Avr, 20).values[31], 20);
}

// Heap bytes in use, as the C library counts them, large blocks given their
// own mapping included; 0 where it cannot tell (under AddressSanitizer,
// which keeps its own heap).
std::size_t HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(RecordLimit, MemoryFollowsTheRecordsHeldNotTheLimit) {
    const std::size_t before = HeapBytesInUse();
    auto state = std::make_unique<TelemetryState>();
    state->SetMaxRecords(1'000'000);
    for (int n = 1; n <= 10; ++n) state->NewRecord(FrameKind::Stm);
    const std::size_t after = HeapBytesInUse();
    if (before == 0 && after == 0) GTEST_SKIP() << "the C library's heap counts are not available here";
    // Geometric growth: a few dozen records' worth, never the limit's.
    EXPECT_LT(after > before ? after - before : 0, 64 * (sizeof(TelemetryRecord) + sizeof(ReceptionTime)) + 4096);
}

TEST(RecordLimit, RecordsBeyondTheTableAreStartValues) {
    TelemetryState state;
    state.NewRecord(FrameKind::Avr)->values[31] = 7;
    EXPECT_EQ(state.Record(FrameKind::Avr, 1).values[31], 7);
    for (int n : {0, 2, 1000, INT_MAX}) {
        const TelemetryRecord& beyond = state.Record(FrameKind::Avr, n);
        EXPECT_EQ(beyond.values, TelemetryRecord{}.values) << n;
        EXPECT_EQ(beyond.rxTime, "") << n;
        EXPECT_EQ(beyond.beaconText, "") << n;
    }
}

// An emptied table shows none of its old records, also where the pairing by
// index reads above its count; the storage they used takes the new records.
TEST(RecordLimit, EmptyTableShowsNothingOfItsOldRecords) {
    TelemetryState state;
    for (int n = 1; n <= 3; ++n) state.NewRecord(FrameKind::Avr)->values[31] = 10 + n;
    const TelemetryRecord* firstBefore = &state.Record(FrameKind::Avr, 1);
    state.EmptyTable(FrameKind::Avr);
    state.SetRxTimeText("new");
    state.NewRecord(FrameKind::Avr)->values[31] = 99;
    EXPECT_EQ(state.Record(FrameKind::Avr, 1).values[31], 99);
    EXPECT_EQ(state.Record(FrameKind::Avr, 1).rxTime, "new");
    EXPECT_EQ(&state.Record(FrameKind::Avr, 1), firstBefore);
    for (const int above : {2, 3}) {
        EXPECT_EQ(state.Record(FrameKind::Avr, above).values, TelemetryRecord{}.values) << above;
        EXPECT_EQ(state.Record(FrameKind::Avr, above).rxTime, "") << above;
    }
}

struct LimitTextCase {
    const char* text;
    std::optional<int> limit;
};

TEST(RecordLimit, ParsesDecimalDigitsOnly) {
    const LimitTextCase cases[] = {
        {"0", 0},         {"1", 1},          {"1000", 1000},          {"0001001", 1001}, {"2147483647", INT_MAX},
        {"99999999999", INT_MAX}, {"", std::nullopt}, {"-1", std::nullopt}, {"+5", std::nullopt},
        {"1e6", std::nullopt}, {"10 0", std::nullopt}, {" 5", std::nullopt}, {"five", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRecordLimit(c.text), c.limit) << '"' << c.text << '"';
}

// 100,000 STM32 and 100,000 AVR frames, each with its own time stamp and
// payload, so that a record out of place shows.
Bytes LongLog(int pairs) {
    Bytes log;
    log.reserve(static_cast<std::size_t>(pairs) * 2 * 96);
    auto append = [&log](const Bytes& frame) { AppendKissFrame(log, frame); };
    for (int i = 0; i < pairs; ++i) {
        const std::uint64_t millis = 1595340239250ULL + 1000ULL * static_cast<std::uint64_t>(i);
        Bytes stamp = {0x09};
        for (int shift = 56; shift >= 0; shift -= 8) stamp.push_back(static_cast<std::uint8_t>(millis >> shift));
        append(stamp);
        append(Frame82(0x00, 1, SignatureBytes(FrameKind::Stm), static_cast<std::uint8_t>(i * 7)));
        append(Frame82(0x00, 1, SignatureBytes(FrameKind::Avr), static_cast<std::uint8_t>(i * 13)));
    }
    return log;
}

struct DropCount : ReaderEvents {
    std::int64_t stm = 0;
    std::int64_t avr = 0;
    void FramesDropped(std::int64_t s, std::int64_t a) override {
        stm += s;
        avr += a;
    }
};

TEST(RecordLimit, UnlimitedLoadOf200000FramesBeginsWithTheLimitedLoad) {
    const Bytes log = LongLog(100000);
    TelemetryState limited;
    DropCount limitedDrops;
    ReadKissBytes(limited, log.data(), log.size(), limitedDrops);
    TelemetryState unlimited;
    unlimited.SetMaxRecords(0);
    DropCount unlimitedDrops;
    ReadKissBytes(unlimited, log.data(), log.size(), unlimitedDrops);

    EXPECT_EQ(limited.Count(FrameKind::Stm), 1000);
    EXPECT_EQ(limited.Count(FrameKind::Avr), 1000);
    EXPECT_EQ(limitedDrops.stm, 99000);
    EXPECT_EQ(limitedDrops.avr, 99000);
    EXPECT_EQ(unlimited.Count(FrameKind::Stm), 100000);
    EXPECT_EQ(unlimited.Count(FrameKind::Avr), 100000);
    EXPECT_EQ(unlimitedDrops.stm + unlimitedDrops.avr, 0);
    for (FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        for (int n = 1; n <= 1000; ++n) {
            const TelemetryRecord& a = limited.Record(kind, n);
            const TelemetryRecord& b = unlimited.Record(kind, n);
            // Bit patterns: a conversion may give NaN, which equals nothing.
            ASSERT_EQ(std::memcmp(a.values.data(), b.values.data(), sizeof a.values), 0) << n;
            ASSERT_EQ(a.rxTime, b.rxTime) << n;
            ASSERT_EQ(a.beaconText, b.beaconText) << n;
        }
    }
    // Records differ from each other, so the comparison above means something,
    // and the last record is the log's last frame.
    EXPECT_NE(unlimited.Record(FrameKind::Stm, 1).rxTime, unlimited.Record(FrameKind::Stm, 2).rxTime);
    EXPECT_NE(unlimited.Record(FrameKind::Stm, 1).values, unlimited.Record(FrameKind::Stm, 2).values);
    EXPECT_NE(unlimited.Record(FrameKind::Avr, 100000).rxTime, unlimited.Record(FrameKind::Avr, 99999).rxTime);
}

} // namespace
} // namespace zelvora
