// The shared telemetry state: the frame buffer that readers fill and decoders
// read, the two record tables with their counts, and the reception time that
// the next record receives. One object holds it all and is passed by reference.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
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

// A record's reception time, read once when the record is made: its instant
// in milliseconds since 1970 (UTC, no leap seconds) and which of the two
// forms its text has. The chart's time axis, row labels and tool tips come
// from it without reading or parsing texts; eight bytes a record.
class ReceptionTime {
public:
    // The text's form: "dd.mm.yyyy hh:mm:ss.mmm" (KISS), "yyyy-mm-dd hh:mm:ss"
    // (SatNOGS), or none when the text cannot be read as a time.
    enum class Form { None, Kiss, Satnogs };

    ReceptionTime() = default; // no readable time
    // The time of a reception time text, as EpochSecondsOfTimeText reads it.
    static ReceptionTime Of(const std::string& text);

    Form TextForm() const;
    bool Readable() const { return packed_ != kNone; }
    // Milliseconds since 1970; 0 when not readable.
    std::int64_t Millis() const { return Readable() ? packed_ >> 1 : 0; }
    // Seconds since 1970, the same number EpochSecondsOfTimeText gives for
    // the text; NaN when not readable. Inline: a chart asks for it per point.
    double Seconds() const {
        if (!Readable()) return std::numeric_limits<double>::quiet_NaN();
        // Whole seconds plus the milliseconds, added as EpochSecondsOfTimeText
        // adds them, so that both give the very same number.
        const std::int64_t millis = Millis();
        const std::int64_t seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
        return static_cast<double>(seconds) + static_cast<double>(millis - seconds * 1000) / 1000.0;
    }

    friend bool operator==(ReceptionTime a, ReceptionTime b) { return a.packed_ == b.packed_; }

private:
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    std::int64_t packed_ = kNone; // milliseconds * 2, plus 1 for the SatNOGS form
};

// A table revision never given out before, in this process: a table that
// got one is told apart from every other table and from its own earlier state.
inline std::uint64_t NewTableRevision() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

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
    // [n]: the reception time of record n as NewRecord made it (index 0
    // unused); records 1..KnownTimes() have theirs here. Read through Times().
    std::vector<ReceptionTime> stmTimes = std::vector<ReceptionTime>(1);
    std::vector<ReceptionTime> avrTimes = std::vector<ReceptionTime>(1);
    // Changed, to a number no table had before, whenever records 1..count
    // may have changed other than by NewRecord adding one (EmptyTable,
    // MutableRecord, NewRecord rewriting a record below a count the table had
    // under this revision): a reader that keeps what it read of a table (the
    // chart) knows that it may keep it while the revision stays.
    std::uint64_t stmRevision = NewTableRevision();
    std::uint64_t avrRevision = NewTableRevision();

    std::vector<TelemetryRecord>& Table(FrameKind kind) { return kind == FrameKind::Stm ? stmRecords : avrRecords; }
    const std::vector<TelemetryRecord>& Table(FrameKind kind) const { return kind == FrameKind::Stm ? stmRecords : avrRecords; }
    int& Count(FrameKind kind) { return kind == FrameKind::Stm ? stmCount : avrCount; }
    int Count(FrameKind kind) const { return kind == FrameKind::Stm ? stmCount : avrCount; }
    const std::vector<ReceptionTime>& Times(FrameKind kind) const { return kind == FrameKind::Stm ? stmTimes : avrTimes; }
    std::uint64_t Revision(FrameKind kind) const { return kind == FrameKind::Stm ? stmRevision : avrRevision; }
    // Records 1..KnownTimes(kind) of the kind's table have their reception
    // time in Times(kind): those made by NewRecord since the table was last
    // emptied, up to the first one handed out by MutableRecord.
    int KnownTimes(FrameKind kind) const;

    // Record n (n >= 1) of the kind's table. Where the table never held a
    // record n, a record of start values: the CSV export and the record view
    // pair STM32 and AVR records by index, beyond the AVR count too.
    const TelemetryRecord& Record(FrameKind kind, int n) const;
    // Record n for writing; the table grows to hold it. The caller may change
    // anything, so the table's revision changes and the times known end before n.
    TelemetryRecord& MutableRecord(FrameKind kind, int n);

    // Adds 1 to the table's count and returns the new record with rxTime set
    // from currentRxTime and its reception time noted in Times(); nullptr
    // when the table already holds maxRecords records (the count then stays
    // and the records stay as they are).
    TelemetryRecord* NewRecord(FrameKind kind);

    // Starts the kind's table afresh: its count goes to 0 and the next record
    // is record 1 again. Old records stay in place until they are overwritten
    // (the pairing by index shows an earlier load's AVR records beyond the
    // current AVR count, as it always has). The table's revision changes.
    void EmptyTable(FrameKind kind) {
        Count(kind) = 0;
        NewRevision(kind);
    }

private:
    // Gives the kind's table a new revision, under which no record was read yet.
    void NewRevision(FrameKind kind);
    // Notes record `n`'s reception time, when the times of records before it are known.
    void NoteTime(FrameKind kind, int n);
    // currentRxTime as read last: a time stamp often serves several records.
    std::string readRxTime_;
    ReceptionTime readTime_;
    // The highest count each table had under its revision: a new record at
    // or below it rewrites one that a reader may have read.
    int stmCountSeen_ = 0;
    int avrCountSeen_ = 0;
};

} // namespace zelvora
