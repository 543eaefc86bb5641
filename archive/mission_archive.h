// The mission archive: one SQLite file that keeps every telemetry frame once,
// as the bytes the decoders read (not decoded values: reading decodes again,
// so a mended layout needs no migration), with each of its receptions
// (time, station, source). Reading gives a time range's records in a
// TelemetryState exactly as a file load of those frames in time order.
//
// One frame, many receptions: a frame whose bytes equal those of a kept frame
// first received within 600 s of it is the same transmission, and only its
// reception is added (none when that station and source already hold that
// time, so adding a file twice adds nothing). A frame's records take its
// earliest reception time; records are ordered by it, then by arrival.
//
// Frames are added in batches, each one transaction (one input file, one
// second of a live session): a kill or a full disk loses at most the batch
// being added, and the file always opens whole. WAL mode lets the window
// read while zelvora-decode adds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/sqlite_database.h"
#include "archive/time_forms.h"
#include "core/reader_events.h"
#include "core/telemetry_state.h"
#include "intake/open_command.h"

namespace zelvora::archive {

// The schema this program writes (PRAGMA user_version); a newer archive is refused.
inline constexpr std::int64_t kSchemaVersion = 1;
// PRAGMA application_id of our archives ("ZELV"): tells them from other SQLite files.
inline constexpr std::int64_t kApplicationId = 0x5A454C56;
// Receptions of equal bytes this close to a frame's first one are the same transmission.
inline constexpr std::int64_t kSameTransmissionMillis = 600000;

enum class SourceKind { Kiss, Satnogs, Live, SatnogsDb };
// "kiss", "satnogs", "live", "satnogs-db": as the archive stores them.
std::string_view SourceKindName(SourceKind kind);

// Where the frames of a batch were received.
struct ReceptionSource {
    std::string station; // empty: no station named
    SourceKind kind = SourceKind::Kiss;
    std::string name; // the file's name, or host:port
};

struct AddedCounts {
    std::int64_t framesAdded = 0;     // frames the archive did not hold
    std::int64_t receptionsAdded = 0; // receptions added to frames already kept
    std::int64_t alreadyHeld = 0;     // receptions the archive held already (nothing added)
    AddedCounts& operator+=(const AddedCounts& other);
};

// Reception times t with from <= t < to (milliseconds since 1970, UTC); an
// open end takes everything on that side. A time that cannot be read lies in
// no range with a start.
struct TimeRange {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
};

// The frame behind each record that ReadRecords made: record n of a table
// came from frame stm[n - 1] (or avr[n - 1]); StationsOfFrame names its stations.
struct RecordFrames {
    std::vector<std::int64_t> stm;
    std::vector<std::int64_t> avr;
};

// One station's share of the archive.
struct StationSummary {
    std::string station;    // empty for receptions without a named station
    std::int64_t frames = 0; // frames it received
    std::string first;      // its first and last reception time, texts as received
    std::string last;       // (empty when none could be read as a time)
    std::int64_t onlyHere = 0; // frames no other station received
};

class MissionArchive {
public:
    // Opens the archive at path, creating it when there is no such file (or
    // an empty one). A file that is no archive of ours, or one of a newer
    // schema, is refused unchanged; error says why, naming the path.
    static std::unique_ptr<MissionArchive> Open(const std::string& path, std::string& error);

    const std::string& Path() const { return path_; }
    // The last failure, naming the archive.
    const std::string& Error() const { return error_; }

    // Starts a batch: one transaction whose frames all carry this source.
    // False (Error() set) when the archive cannot be written (read-only, locked).
    bool BeginBatch(const ReceptionSource& source);
    // Names the station of the frames added next in this batch (a page of
    // the SatNOGS DB holds frames of many stations); false on a write failure.
    bool SetBatchStation(const std::string& station);
    // Keeps one decoded frame (or only its reception); false on a write failure,
    // after which the batch can only be rolled back.
    bool Add(const DecodedFrame& frame);
    // Commits the batch: true when its frames are in the file. On failure
    // (a full disk) nothing of the batch is kept.
    bool CommitBatch();
    void RollbackBatch();
    bool InBatch() const { return transaction_.Active(); }
    // What the current (or last) batch added.
    const AddedCounts& BatchCounts() const { return batchCounts_; }

    // The time (ms since 1970 UTC) up to which a fetch from this source has
    // brought in everything its server held: the next fetch asks from there.
    // It only moves when a fetch ends whole, so a fetch stopped part-way
    // (which keeps the newest pages it read, not the older ones) is asked
    // for again by the next. In `through`: nullopt when none is kept. False
    // (Error() set) on a read failure.
    bool FetchedThrough(const ReceptionSource& source, std::optional<std::int64_t>& through);
    // Keeps that time for the batch's source, in the batch's transaction.
    bool SetFetchedThrough(std::int64_t millis);

    // Frames kept in all; nullopt on a read failure.
    std::optional<std::int64_t> FrameCount();

    // Makes the records of the frames received in range, as "Open Kissfile"
    // on a log of those frames in time order would: both tables are emptied,
    // then each frame in order places its bytes and makes its records at its
    // time (the record limit applies); a frame that came as a KISS frame
    // gives its hex-dump line. Events: busy begins, per frame the hex-dump
    // and RecordAdded notifications, then FramesDropped (when any),
    // FramesCounted, busy ends, file done. A stop (StopRequested, asked after
    // each frame) keeps the records made. False (Error() set) on a read failure.
    bool ReadRecords(const TimeRange& range, TelemetryState& state, ReaderEvents& events,
                     RecordFrames* frames = nullptr);

    // The stations that received a frame, by name; nullopt on a read failure.
    std::optional<std::vector<std::string>> StationsOfFrame(std::int64_t frame);
    // One reception of a frame as kept: its time (kUnreadableMillis when the
    // text could not be read as one), station (empty: none named) and source kind.
    struct Reception {
        std::int64_t millis = kUnreadableMillis;
        std::string station;
        std::string sourceKind; // as SourceKindName gives it
    };
    // The receptions of a frame in time order (each station's copy apart);
    // nullopt on a read failure.
    std::optional<std::vector<Reception>> ReceptionsOfFrame(std::int64_t frame);
    // Every station's share, by name; nullopt on a read failure.
    std::optional<std::vector<StationSummary>> Stations();

    // The connection, for tests and maintenance.
    Database& Db() { return db_; }

private:
    explicit MissionArchive(std::string path) : path_(std::move(path)) {}
    bool OpenFile(std::string& error);
    bool CreateSchema();
    bool Prepare();
    bool Fail(std::string_view doing);
    std::optional<std::int64_t> IdOf(const char* insertSql, const char* selectSql,
                                     std::initializer_list<std::string_view> values);

    std::string path_;
    Database db_;
    Transaction transaction_{db_};
    std::string error_;
    AddedCounts batchCounts_;
    std::int64_t batchStation_ = 0;
    std::int64_t batchSource_ = 0;
    std::int64_t nextFrame_ = 1;
    // The span of the first receptions kept before this batch: a frame
    // received more than 600 s outside it can only repeat one of this
    // batch's frames, whose hashes are held here, and needs no search of the
    // file (an import of new passes searches nothing).
    bool keptAny_ = false;
    std::int64_t keptFrom_ = 0;
    std::int64_t keptTo_ = 0;
    std::vector<std::uint32_t> batchHashes_; // open addressing of hash + 1; 0 is free
    std::size_t batchHashCount_ = 0;
    bool MaySeeBatchHash(std::uint32_t hash) const;
    bool AddNewFrame(const DecodedFrame& frame, const StoredTime& time, std::int64_t hash);
    void KeepBatchHash(std::uint32_t hash);
    Statement findFrame_, insertFrame_, insertReception_, moveFirst_, setCommand_;
    Statement receptionsOfFrame_; // prepared when first asked for
    bool receptionsOfFramePrepared_ = false;
};

// Adds one input file to the archive in one batch: reads it with the reader
// of its kind (OpenKind::Kiss a KISS log, Satnogs an export) and keeps every
// 82-byte KISS frame (with a telemetry signature or without: the hex-dump log
// shows them all) or SatNOGS line with a signature. The reader's notifications go on to
// frontEnd (progress, stop, unreadable input, summary lines; no records,
// which the import does not keep). An input that could not be read whole
// keeps what was read, as a file load does. False (archive.Error()) when the
// archive could not be written: then nothing of the file is kept.
bool AddInputFile(MissionArchive& archive, OpenKind kind, const std::string& path, const std::string& station,
                  ReaderEvents* frontEnd = nullptr);

// The name a file is kept under as a source: its last path component ("-" for standard input).
std::string SourceNameOf(const std::string& path);

} // namespace zelvora::archive
