// The shared telemetry state: the frame buffer that readers fill and decoders
// read, the two record tables with their counts, and the reception time that
// the next record receives. One object holds it all and is passed by reference.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "field_table.h"
#include "frame_kind.h"

namespace zelvora {

inline constexpr int kFrameSlots = 512;     // slots 1..512
// Data bytes of a telemetry frame (an 82-byte KISS frame less its command
// byte): slots 1..81 hold every byte a decoder reads.
inline constexpr std::size_t kTelemetryDataBytes = 81;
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
    // Slots 1..count (count <= 512) as they stand.
    std::span<const std::uint8_t> FirstSlots(std::size_t count) const { return {slots_.data() + 1, count}; }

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
    std::string rxTime;     // the state's reception time text when the record is made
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
    // The time of a KISS time stamp whose text could be formed: the same as
    // Of() of that text, without reading it back.
    static ReceptionTime OfKissMillis(std::uint64_t millis);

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

// One frame kind's records. Record n (1..Count()) is the n-th record made
// since the table was last emptied, with its reception time beside it.
// Records are made only by Add; Empty starts the table afresh.
class RecordTable {
public:
    int Count() const { return count_; }
    // Record n (n >= 1). Above the count, a record of start values: the CSV
    // export and the record view pair STM32 and AVR records by index, beyond
    // the AVR count too, and what an emptied table held before belongs to an
    // earlier command, not to this one.
    const TelemetryRecord& Record(int n) const;
    // Records 1..Count(), the first at [0].
    std::span<const TelemetryRecord> Records() const { return {records_.data() + 1, static_cast<std::size_t>(count_)}; }
    // The reception times of records 1..Count(), the first at [0], as read
    // when each record was made.
    std::span<const ReceptionTime> Times() const { return {times_.data() + 1, static_cast<std::size_t>(count_)}; }
    // Changes whenever records 1..Count() may have changed other than by a
    // record being added: a reader that keeps what it read (the chart) may
    // keep it while the revision stays.
    std::uint64_t Revision() const { return revision_; }

private:
    friend class TelemetryState;
    // The next record, with its reception time; its values are the caller's to fill.
    TelemetryRecord& Add(const std::string& rxTime, ReceptionTime time);
    void Empty(std::uint64_t revision) {
        count_ = 0;
        revision_ = revision;
    }

    // Index 0 is unused so that record n lives at [n]. The vectors grow as
    // records arrive, so memory follows the records held, not the limit.
    std::vector<TelemetryRecord> records_ = std::vector<TelemetryRecord>(1);
    std::vector<ReceptionTime> times_ = std::vector<ReceptionTime>(1);
    int count_ = 0;
    std::uint64_t revision_ = 0;
};

// The telemetry state of one session: the frame buffer that readers fill and
// decoders read, the two record tables addressed by frame kind, and the
// reception time that the next record receives.
class TelemetryState {
public:
    TelemetryState();

    FrameBuffer& Frame() { return frameBuffer_; }
    const FrameBuffer& Frame() const { return frameBuffer_; }

    const RecordTable& Table(FrameKind kind) const { return tables_[Index(kind)]; }
    int Count(FrameKind kind) const { return Table(kind).Count(); }
    const TelemetryRecord& Record(FrameKind kind, int n) const { return Table(kind).Record(n); }
    std::uint64_t Revision(FrameKind kind) const { return Table(kind).Revision(); }

    // Adds 1 to the table's count and returns the new record with its
    // reception time from the current one; nullptr when the table already
    // holds MaxRecords() records (the count then stays and the records stay
    // as they are).
    TelemetryRecord* NewRecord(FrameKind kind);

    // Starts the kind's table afresh: its count goes to 0, the next record is
    // record 1 again and no earlier record can be read (their storage is kept
    // for the records to come). The table's revision changes.
    void EmptyTable(FrameKind kind) { tables_[Index(kind)].Empty(++lastRevision_); }

    // Records each table takes; 0 for no limit.
    int MaxRecords() const { return maxRecords_; }
    void SetMaxRecords(int limit) { maxRecords_ = limit; }

    // The reception time text that the next record receives.
    const std::string& RxTime() const { return rxTime_; }
    // A reader that knows the time as a number hands it beside its text.
    void SetRxTime(std::string_view text, ReceptionTime time);
    // The time is read from the text when a record first takes it.
    void SetRxTimeText(std::string_view text);

private:
    static std::size_t Index(FrameKind kind) { return kind == FrameKind::Stm ? 0 : 1; }

    FrameBuffer frameBuffer_;
    std::array<RecordTable, 2> tables_;
    int maxRecords_ = kTableCapacity;
    std::string rxTime_;
    ReceptionTime rxTimeValue_;
    bool rxTimeRead_ = true; // rxTimeValue_ is rxTime_'s
    // Revisions are told apart within this state: each table starts with its
    // own, and every emptying takes the next.
    std::uint64_t lastRevision_ = 0;
};

} // namespace zelvora
