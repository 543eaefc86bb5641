// The shared telemetry state: the frame buffer that readers fill and decoders
// read, the two record tables with their counts, and the reception time that
// the next record receives. One object holds it all and is passed by reference.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_kind.h"

namespace zelvora {

inline constexpr int kFieldCount = 45;      // field indices 0..44
inline constexpr int kFrameSlots = 512;     // slots 1..512
// Records a table takes unless the user sets another limit (MAX_RECORDS in
// conf.ini, --max-records); 0 there means no limit.
inline constexpr int kTableCapacity = 1000;

// Bytes of the frame being decoded, by position. Slot k holds byte k of a KISS
// frame (byte 0, the command byte, has no slot). Slots are never cleared
// between frames: a short frame leaves the tail of earlier frames in place.
class FrameBuffer {
public:
    // Writes slot k; positions outside 1..512 are ignored.
    void Place(int k, std::uint8_t value) {
        if (k >= 1 && k <= kFrameSlots) slots_[static_cast<std::size_t>(k)] = value;
    }
    // Byte value of slot k (1..512); 0 outside that range.
    std::uint8_t Slot(int k) const {
        return (k >= 1 && k <= kFrameSlots) ? slots_[static_cast<std::size_t>(k)] : 0;
    }
    // Copies up to 512 bytes into slots 1.. in one step (the fast path of the readers).
    void PlaceRun(const std::uint8_t* bytes, std::size_t count);

private:
    std::array<std::uint8_t, kFrameSlots + 1> slots_{};
};

// A record limit written as decimal digits only (no sign, no spaces inside),
// as conf.ini and the command line give it; values beyond int saturate.
// nullopt for anything else.
std::optional<int> ParseRecordLimit(std::string_view text);

// One decoded frame. STM32 records own values 0..30; AVR records own values
// 31..44 and beaconText. Everything else keeps its start value.
struct TelemetryRecord {
    std::array<double, kFieldCount> values{};
    std::string beaconText; // six bytes (ISO-8859-1), AVR records only
    std::string rxTime;     // copied from currentRxTime when the record is made
};

struct TelemetryState {
    FrameBuffer frameBuffer;
    // Index 0 is unused so that record n lives at [n]. The tables grow as
    // records arrive, so memory follows the records held, not the limit; read
    // them through Record(), which also answers beyond the table's end.
    std::vector<TelemetryRecord> stmRecords = std::vector<TelemetryRecord>(1);
    std::vector<TelemetryRecord> avrRecords = std::vector<TelemetryRecord>(1);
    int stmCount = 0;
    int avrCount = 0;
    std::string currentRxTime;
    // Records each table takes; 0 for no limit.
    int maxRecords = kTableCapacity;

    std::vector<TelemetryRecord>& Table(FrameKind kind) { return kind == FrameKind::Stm ? stmRecords : avrRecords; }
    const std::vector<TelemetryRecord>& Table(FrameKind kind) const { return kind == FrameKind::Stm ? stmRecords : avrRecords; }
    int& Count(FrameKind kind) { return kind == FrameKind::Stm ? stmCount : avrCount; }
    int Count(FrameKind kind) const { return kind == FrameKind::Stm ? stmCount : avrCount; }

    // Record n (n >= 1) of the kind's table. Where the table never held a
    // record n, a record of start values: the CSV export and the record view
    // pair STM32 and AVR records by index, beyond the AVR count too.
    const TelemetryRecord& Record(FrameKind kind, int n) const;
    // Record n for writing; the table grows to hold it.
    TelemetryRecord& MutableRecord(FrameKind kind, int n);

    // Adds 1 to the table's count and returns the new record with rxTime set
    // from currentRxTime; nullptr when the table already holds maxRecords
    // records (the count then stays and the records stay as they are).
    TelemetryRecord* NewRecord(FrameKind kind);

    // Starts the kind's table afresh: its count goes to 0 and the next record
    // is record 1 again. Old records stay in place until they are overwritten
    // (the pairing by index shows an earlier load's AVR records beyond the
    // current AVR count, as it always has).
    void EmptyTable(FrameKind kind) { Count(kind) = 0; }
};

} // namespace zelvora
