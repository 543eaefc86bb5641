/*
 * Keeps decoded telemetry frames in an SQLite file, one row per frame and one per reception of it,
 * and reads them back as records. Open checks the file and gives a blank one the schema. Writes go
 * in batches: BeginBatch opens a transaction and sets the station, source, next frame number, kept
 * time span and an in-memory hash table. Add and AddNewFrame then use these for each frame, and
 * CommitBatch or RollbackBatch ends the batch. ReadRecords replays frames through the decoders
 * into a TelemetryState, and AddInputFile runs a file reader into one batch.
 */
#include "archive/mission_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>

#include "archive/time_forms.h"
#include "core/decoders.h"
#include "core/hex_text.h"
#include "core/kiss_reader.h"
#include "core/time_text.h"
#include "intake/satnogs_reader.h"

namespace zelvora::archive {
namespace {

// Frames are kept in time order (their primary key), so a range is one
// stretch of the file and reading it needs no sort. The hash of a frame's
// bytes finds a frame received before; receptions hang off their frame.
// Sizes: about 160 bytes a frame with one reception.
constexpr const char* kSchema = R"sql(
CREATE TABLE station(
  id INTEGER PRIMARY KEY,
  name BLOB NOT NULL UNIQUE             -- as given; empty: no station named
);
CREATE TABLE source(
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,                   -- kiss, satnogs, live, satnogs-db
  name BLOB NOT NULL,                   -- file name, host:port
  UNIQUE(kind, name)
);
CREATE TABLE frame(
  ms INTEGER NOT NULL,                  -- earliest reception, ms since 1970 UTC
  id INTEGER NOT NULL,                  -- arrival order
  form INTEGER NOT NULL,                -- of its time text: 0 KISS, 1 SatNOGS, 2 kept in time_text
  time_text BLOB,
  kinds INTEGER NOT NULL,               -- 1 STM32, 2 AVR, 3 both, 0 none (the hex-dump log shows it)
  command INTEGER,                      -- KISS command byte; NULL when it came as a SatNOGS line only
  hash INTEGER NOT NULL,                -- of data
  data BLOB NOT NULL,                   -- slots 1..81 as the decoders read them
  PRIMARY KEY(ms, id)
) WITHOUT ROWID;
CREATE INDEX frame_by_bytes ON frame(hash, ms);
CREATE TABLE reception(
  frame INTEGER NOT NULL,               -- frame.id
  station INTEGER NOT NULL REFERENCES station(id),
  source INTEGER NOT NULL REFERENCES source(id),
  ms INTEGER NOT NULL,
  form INTEGER NOT NULL,
  time_text BLOB,
  PRIMARY KEY(frame, station, source, ms)
) WITHOUT ROWID;
)sql";

// Bits of the frame.kinds column, OR-ed together: a frame that both decoders read stores 3.
constexpr std::int64_t kStmKind = 1;
constexpr std::int64_t kAvrKind = 2;

// FNV-1a folded to 31 bits, which SQLite keeps in four bytes.
std::int64_t HashOf(std::span<const std::uint8_t> data) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint8_t byte : data) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    // Folds the high bits down and keeps 31 bits. The result is never negative, and hash + 1 still
    // fits the uint32 slots of the batch table.
    return static_cast<std::int64_t>((hash ^ (hash >> 31) ^ (hash >> 62)) & 0x7fffffff);
}

bool FileIsEmptyOrMissing(const std::string& path) {
    struct stat info {};
    // Any stat failure, not only a missing file, counts as missing and leads to opening with
    // create.
    if (::stat(path.c_str(), &info) != 0) return true;
    // Only a regular file of size 0 counts as empty.
    return S_ISREG(info.st_mode) && info.st_size == 0;
}

// A time's text as the archive keeps it (NULL unless Kept).
void BindTime(Statement& statement, int index, const StoredTime& time, std::string_view text) {
    // Fills three consecutive parameters from `index`: milliseconds, form, then the text or NULL.
    // Each statement using it puts them at ?1, ?2 and ?3.
    statement.Bind(index, time.millis);
    statement.Bind(index + 1, static_cast<std::int64_t>(time.form));
    if (time.form == TimeForm::Kept) statement.Bind(index + 2, text);
    else statement.BindNull(index + 2);
}

// The text of a stored time read from columns (ms, form, time_text) at `at`.
std::string TimeTextAt(const Statement& row, int at) {
    // Only Kept times carry their own text; any other form is written again from the milliseconds.
    const auto form = static_cast<TimeForm>(row.Int(at + 1));
    if (form == TimeForm::Kept) return std::string(row.Text(at + 2));
    return TimeTextOf(row.Int(at), form);
}

} // namespace

// The final return covers a value outside the enum, which the switch does not handle.
std::string_view SourceKindName(SourceKind kind) {
    switch (kind) {
    case SourceKind::Kiss: return "kiss";
    case SourceKind::Satnogs: return "satnogs";
    case SourceKind::Live: return "live";
    case SourceKind::SatnogsDb: return "satnogs-db";
    }
    return "kiss";
}

AddedCounts& AddedCounts::operator+=(const AddedCounts& other) {
    framesAdded += other.framesAdded;
    receptionsAdded += other.receptionsAdded;
    alreadyHeld += other.alreadyHeld;
    return *this;
}

// "logs/a.kiss" gives "a.kiss", and a path without "/" is returned whole. Files of one name in
// different folders therefore count as one source.
std::string SourceNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// On failure the half-opened archive is destroyed and only `error` tells why.
std::unique_ptr<MissionArchive> MissionArchive::Open(const std::string& path, std::string& error) {
    std::unique_ptr<MissionArchive> archive(new MissionArchive(path));
    if (!archive->OpenFile(error)) return nullptr;
    return archive;
}

bool MissionArchive::OpenFile(std::string& error) {
    // This decides only the open flags; whether the schema is made is decided later by what the
    // file holds.
    const bool create = FileIsEmptyOrMissing(path_);
    // An existing file is opened without SQLITE_OPEN_CREATE, and read before
    // anything is written: a file of someone else's stays as it was.
    if (!db_.Open(path_, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX)) {
        error = "cannot open the archive " + path_ + ": " + db_.Error();
        return false;
    }
    // A failure of any of the three reads stops the open. SQLITE_NOTADB tells a file that is not
    // SQLite from one that cannot be read.
    const std::optional<std::int64_t> application = db_.QueryInt("PRAGMA application_id");
    const std::optional<std::int64_t> version = db_.QueryInt("PRAGMA user_version");
    const std::optional<std::int64_t> objects = db_.QueryInt("SELECT count(*) FROM sqlite_schema");
    if (!application || !version || !objects) {
        error = db_.ErrorCode() == SQLITE_NOTADB ? path_ + " is not a mission archive (not an SQLite database)"
                                                 : "cannot read the archive " + path_ + ": " + db_.Error();
        return false;
    }
    // A file with no application id and no objects, such as one just created, is taken as new. One
    // with objects but no id is another program's.
    const bool blank = *application == 0 && *objects == 0;
    if (!blank && *application != kApplicationId) {
        error = path_ + " is not a mission archive (an SQLite database of another program)";
        return false;
    }
    // Older schema versions are opened as they are; only a newer one is refused.
    if (*version > kSchemaVersion) {
        error = "the archive " + path_ + " has schema version " + std::to_string(*version) +
                ", newer than this program's " + std::to_string(kSchemaVersion) + ": open it with a newer zelvora";
        return false;
    }
    // Durable at each commit against a crash of the program; a power failure
    // may lose the last batches but never leaves a broken file. The cache
    // holds the bytes index of a large archive.
    db_.Exec("PRAGMA synchronous=NORMAL; PRAGMA cache_size=-16384; PRAGMA temp_store=MEMORY");
    // The schema is made only for a blank file. The statements are prepared in both cases and need
    // the tables to exist.
    if (blank && !CreateSchema()) {
        error = error_;
        return false;
    }
    if (!Prepare()) {
        error = error_;
        return false;
    }
    return true;
}

bool MissionArchive::CreateSchema() {
    // WAL is a property of the file, set once; it cannot change inside a transaction.
    // Larger pages: fewer levels to walk for each frame added, less room lost per page.
    if (!db_.Exec("PRAGMA page_size=16384; PRAGMA journal_mode=WAL")) return Fail("cannot create the archive");
    // The id, the version and the tables are written in one transaction and committed together.
    Transaction create(db_);
    if (!create.Begin()) return Fail("cannot create the archive");
    const std::string pragmas = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    if (!db_.Exec(pragmas.c_str()) || !db_.Exec(kSchema) || !create.Commit()) return Fail("cannot create the archive");
    return true;
}

bool MissionArchive::Prepare() {
    // Statements used for every frame are prepared once and reused. findFrame_ compares data as
    // well as the 31-bit hash, so colliding hashes do not match. Among equal frames in the window
    // it takes the lowest id, the one that arrived first.
    const bool ok =
        findFrame_.Prepare(db_, "SELECT ms, id, command FROM frame WHERE hash = ?1 AND ms BETWEEN ?2 AND ?3 AND data = ?4 "
                                "ORDER BY id LIMIT 1") &&
        insertFrame_.Prepare(db_, "INSERT INTO frame(ms, form, time_text, id, kinds, command, hash, data) "
                                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)") &&
        insertReception_.Prepare(db_, "INSERT OR IGNORE INTO reception(ms, form, time_text, frame, station, source) "
                                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6)") &&
        moveFirst_.Prepare(db_, "UPDATE frame SET ms = ?1, form = ?2, time_text = ?3 WHERE ms = ?4 AND id = ?5") &&
        setCommand_.Prepare(db_, "UPDATE frame SET command = ?1 WHERE ms = ?2 AND id = ?3 AND command IS NULL");
    return ok || Fail("cannot read the archive");
}

bool MissionArchive::Fail(std::string_view doing) {
    // Sets error_ to "<doing> <path>: <SQLite message>" and returns false, so callers write
    // `return Fail(...)` or `ok || Fail(...)`.
    error_ = std::string(doing) + " " + path_ + ": " + db_.Error();
    return false;
}

// Returns the id of the row holding `values`, inserting the row first when it is new. INSERT OR
// IGNORE does nothing for a row already there, and the SELECT finds it either way. Both statements
// take the values in the same parameter order.
std::optional<std::int64_t> MissionArchive::IdOf(const char* insertSql, const char* selectSql,
                                                 std::initializer_list<std::string_view> values) {
    Statement insert, select;
    if (!insert.Prepare(db_, insertSql) || !select.Prepare(db_, selectSql)) return std::nullopt;
    int index = 1;
    for (const std::string_view value : values) {
        insert.Bind(index, value);
        select.Bind(index, value);
        ++index;
    }
    if (!insert.Run() || select.Next() != Statement::Step::Row) return std::nullopt;
    return select.Int(0);
}

// Starts the write transaction and loads the state Add needs. On a read-only archive nothing is
// begun.
bool MissionArchive::BeginBatch(const ReceptionSource& source) {
    batchCounts_ = {};
    if (db_.ReadOnly()) {
        error_ = "the archive " + path_ + " is read-only";
        return false;
    }
    if (!transaction_.Begin()) return Fail("cannot write to the archive");
    const std::string_view kind = SourceKindName(source.kind);
    const auto station = IdOf("INSERT OR IGNORE INTO station(name) VALUES(?1)", "SELECT id FROM station WHERE name = ?1",
                              {source.station});
    // The CAST makes the kind a text value, as the TEXT column holds, in both the insert and the
    // lookup.
    const auto from = IdOf("INSERT OR IGNORE INTO source(kind, name) VALUES(CAST(?1 AS TEXT), ?2)",
                           "SELECT id FROM source WHERE kind = CAST(?1 AS TEXT) AND name = ?2", {kind, source.name});
    // Frame numbers go on from the highest kept; the write lock holds it still.
    const auto last = db_.QueryInt("SELECT coalesce(max(frame), 0) FROM reception");
    // If any lookup fails the transaction is rolled back, so a failed BeginBatch leaves no batch
    // open.
    if (!station || !from || !last) {
        Fail("cannot write to the archive");
        transaction_.Rollback();
        return false;
    }
    batchStation_ = *station;
    batchSource_ = *from;
    // AddNewFrame inserts each frame together with a reception, so the highest frame in reception
    // is also the highest frame id.
    nextFrame_ = *last + 1;
    // The span of all kept frames is read from both ends of the primary key. With no frames
    // keptAny_ is false, and Add never searches the file for a frame held before this batch.
    const auto earliest = db_.QueryInt("SELECT ms FROM frame ORDER BY ms LIMIT 1");
    const auto latest = db_.QueryInt("SELECT ms FROM frame ORDER BY ms DESC LIMIT 1");
    keptAny_ = earliest && latest;
    keptFrom_ = earliest.value_or(0);
    keptTo_ = latest.value_or(0);
    // Starts with 1024 empty slots; the size stays a power of two so that masking wraps the probe.
    batchHashes_.assign(1024, 0);
    batchHashCount_ = 0;
    return true;
}

// Moves the rest of the open batch to another station; frames already added keep the station they
// were given.
bool MissionArchive::SetBatchStation(const std::string& station) {
    if (!transaction_.Active()) return false;
    const auto id = IdOf("INSERT OR IGNORE INTO station(name) VALUES(?1)", "SELECT id FROM station WHERE name = ?1",
                         {station});
    if (!id) return Fail("cannot write to the archive");
    batchStation_ = *id;
    return true;
}

// Made by the first fetch that ends whole; an archive without it has none,
// and a program that does not know it reads the archive as before.
constexpr const char* kFetchedSchema = R"sql(
CREATE TABLE IF NOT EXISTS fetched(
  source INTEGER PRIMARY KEY REFERENCES source(id),
  ms INTEGER NOT NULL                   -- everything the server held up to here is in
);
)sql";

// `through` stays empty both when the table does not exist and when this source has no row in it.
// Only a read failure returns false.
bool MissionArchive::FetchedThrough(const ReceptionSource& source, std::optional<std::int64_t>& through) {
    through.reset();
    const auto table = db_.QueryInt("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'fetched'");
    if (!table) return Fail("cannot read the archive");
    if (*table == 0) return true;
    Statement row;
    if (!row.Prepare(db_, "SELECT fetched.ms FROM fetched JOIN source ON source.id = fetched.source "
                          "WHERE source.kind = CAST(?1 AS TEXT) AND source.name = ?2"))
        return Fail("cannot read the archive");
    row.Bind(1, SourceKindName(source.kind));
    row.Bind(2, source.name);
    const Statement::Step step = row.Next();
    if (step == Statement::Step::Failed) return Fail("cannot read the archive");
    if (step == Statement::Step::Row) through = row.Int(0);
    return true;
}

// The table is created on first use inside the batch's transaction, so it exists only once a fetch
// has committed. The upsert keeps the larger time: with 5000 stored, setting 4000 leaves 5000.
bool MissionArchive::SetFetchedThrough(std::int64_t millis) {
    if (!transaction_.Active()) return false;
    Statement set;
    if (!db_.Exec(kFetchedSchema) ||
        !set.Prepare(db_, "INSERT INTO fetched(source, ms) VALUES(?1, ?2) "
                          "ON CONFLICT(source) DO UPDATE SET ms = max(ms, excluded.ms)"))
        return Fail("cannot write to the archive");
    set.Bind(1, batchSource_);
    set.Bind(2, millis);
    return set.Run() || Fail("cannot write to the archive");
}

// Slots hold hash + 1, so 0 marks an empty slot and a hash of 0 can still be stored. True means
// the hash was seen in this batch, not that the bytes match; the caller then searches the file.
// The probe ends because the table is never more than half full.
bool MissionArchive::MaySeeBatchHash(std::uint32_t hash) const {
    const std::size_t mask = batchHashes_.size() - 1;
    for (std::size_t at = hash & mask; batchHashes_[at] != 0; at = (at + 1) & mask)
        if (batchHashes_[at] == hash + 1) return true;
    return false;
}

void MissionArchive::KeepBatchHash(std::uint32_t hash) {
    // Doubles the table before it would pass half full, then reinserts the old entries. The
    // recursive calls cannot grow it again, since the old entries fill at most a quarter of the
    // new table.
    if (2 * (batchHashCount_ + 1) > batchHashes_.size()) {
        std::vector<std::uint32_t> old(2 * batchHashes_.size(), 0);
        old.swap(batchHashes_);
        batchHashCount_ = 0;
        for (const std::uint32_t kept : old)
            if (kept != 0) KeepBatchHash(kept - 1);
    }
    const std::size_t mask = batchHashes_.size() - 1;
    std::size_t at = hash & mask;
    while (batchHashes_[at] != 0) {
        // A hash already present is not stored twice, so the count stays the number of distinct
        // hashes.
        if (batchHashes_[at] == hash + 1) return;
        at = (at + 1) & mask;
    }
    batchHashes_[at] = hash + 1;
    ++batchHashCount_;
}

// Joins `frame` to a held frame with the same bytes within kSameTransmissionMillis of its time,
// adding only a reception, or else adds it as a new frame. Needs an open batch.
bool MissionArchive::Add(const DecodedFrame& frame) {
    if (!transaction_.Active()) return false;
    const StoredTime time = StoreTime(frame.rxTime);
    const std::int64_t hash = HashOf(frame.data);
    const bool readable = time.millis != kUnreadableMillis;

    // A frame of this batch, or one kept before within 600 s: only then is the file searched.
    const bool nearKept = keptAny_ && (readable ? time.millis + kSameTransmissionMillis >= keptFrom_ &&
                                                      time.millis - kSameTransmissionMillis <= keptTo_
                                                : keptFrom_ == kUnreadableMillis);
    const auto batchHash = static_cast<std::uint32_t>(hash);
    // A readable time searches the file only if its window overlaps the span of kept frames; an
    // unreadable one only if the earliest kept frame is unreadable too. Otherwise only a hash seen
    // in this batch can match. Example: kept frames span T to T + 1000 s, so with the 600 s window
    // a frame at T + 1500 s is searched for.
    if (!nearKept && !MaySeeBatchHash(batchHash)) return AddNewFrame(frame, time, hash);

    findFrame_.Bind(1, hash);
    // An unreadable time matches only frames whose ms is that same value.
    findFrame_.Bind(2, readable ? time.millis - kSameTransmissionMillis : kUnreadableMillis);
    findFrame_.Bind(3, readable ? time.millis + kSameTransmissionMillis : kUnreadableMillis);
    findFrame_.Bind(4, frame.data);
    const Statement::Step found = findFrame_.Next();
    if (found == Statement::Step::Failed) {
        // Each path resets findFrame_ before leaving, so it can be bound again for the next frame.
        findFrame_.Reset();
        return Fail("cannot read the archive");
    }
    if (found == Statement::Step::Row) {
        const std::int64_t id = findFrame_.Int(1);
        const std::int64_t firstMillis = findFrame_.Int(0);
        const bool hasCommand = !findFrame_.IsNull(2);
        findFrame_.Reset();
        BindTime(insertReception_, 1, time, frame.rxTime);
        insertReception_.Bind(4, id);
        insertReception_.Bind(5, batchStation_);
        insertReception_.Bind(6, batchSource_);
        if (!insertReception_.Run()) return Fail("cannot write to the archive");
        // No change means this frame, station, source and time were already kept, as when one file
        // is imported twice. That counts as held, not added.
        if (db_.Changes() == 0) {
            ++batchCounts_.alreadyHeld;
            return true;
        }
        ++batchCounts_.receptionsAdded;
        // An earlier reception gives the frame's record its time.
        if (time.millis < firstMillis) {
            // The frame's key (ms, id) changes here, so the row is found by its old ms and its id.
            BindTime(moveFirst_, 1, time, frame.rxTime);
            moveFirst_.Bind(4, firstMillis);
            moveFirst_.Bind(5, id);
            if (!moveFirst_.Run()) return Fail("cannot write to the archive");
            // keptFrom_ follows the new earliest time, so later frames of the batch compare
            // against it.
            if (keptAny_) keptFrom_ = std::min(keptFrom_, time.millis);
        }
        // A frame first kept from a SatNOGS line has its hex-dump line once a KISS station heard it.
        if (!hasCommand && frame.command) {
            setCommand_.Bind(1, static_cast<std::int64_t>(*frame.command));
            // The frame's ms may just have moved to this reception's time, so its current key uses
            // the smaller of the two.
            setCommand_.Bind(2, std::min(time.millis, firstMillis));
            setCommand_.Bind(3, id);
            if (!setCommand_.Run()) return Fail("cannot write to the archive");
        }
        return true;
    }
    findFrame_.Reset();
    return AddNewFrame(frame, time, hash);
}

// Takes the next frame number and inserts the frame with its first reception. nextFrame_ and the
// counts move only when both inserts succeed. The hash goes into the batch table so that a later
// copy in this batch is searched for.
bool MissionArchive::AddNewFrame(const DecodedFrame& frame, const StoredTime& time, std::int64_t hash) {
    const std::int64_t id = nextFrame_;
    BindTime(insertFrame_, 1, time, frame.rxTime);
    insertFrame_.Bind(4, id);
    insertFrame_.Bind(5, (frame.stm ? kStmKind : 0) | (frame.avr ? kAvrKind : 0));
    if (frame.command) insertFrame_.Bind(6, static_cast<std::int64_t>(*frame.command));
    else insertFrame_.BindNull(6);
    insertFrame_.Bind(7, hash);
    insertFrame_.Bind(8, frame.data);
    BindTime(insertReception_, 1, time, frame.rxTime);
    insertReception_.Bind(4, id);
    insertReception_.Bind(5, batchStation_);
    insertReception_.Bind(6, batchSource_);
    // Nothing done here is undone on failure; AddInputFile rolls the whole batch back when Add
    // fails.
    if (!insertFrame_.Run() || !insertReception_.Run()) return Fail("cannot write to the archive");
    ++nextFrame_;
    ++batchCounts_.framesAdded;
    KeepBatchHash(static_cast<std::uint32_t>(hash));
    return true;
}

bool MissionArchive::CommitBatch() {
    if (transaction_.Commit()) return true;
    Fail("cannot write to the archive");
    return false;
}

void MissionArchive::RollbackBatch() { transaction_.Rollback(); }

std::optional<std::int64_t> MissionArchive::FrameCount() {
    // Frames are numbered from 1 without gaps (a batch rolled back keeps no
    // number) and never removed: the highest number is the count, read from
    // the end of an index instead of counting a million rows.
    const auto count = db_.QueryInt("SELECT coalesce(max(frame), 0) FROM reception");
    if (!count) Fail("cannot read the archive");
    return count;
}

// Replaces both tables of `state` with the frames whose ms lies in [from, to), in time order. A
// missing bound reaches to the end of the int64 range. With `frames`, the ids of frames that added
// an STM or AVR record are listed in the order those records were added.
bool MissionArchive::ReadRecords(const TimeRange& range, TelemetryState& state, ReaderEvents& events,
                                 RecordFrames* frames) {
    Statement rows;
    if (!rows.Prepare(db_, "SELECT ms, form, time_text, id, kinds, command, data FROM frame "
                           "WHERE ms >= ?1 AND ms < ?2 ORDER BY ms, id"))
        return Fail("cannot read the archive");
    rows.Bind(1, range.from.value_or(std::numeric_limits<std::int64_t>::min()));
    rows.Bind(2, range.to.value_or(std::numeric_limits<std::int64_t>::max()));

    state.EmptyTable(FrameKind::Stm);
    state.EmptyTable(FrameKind::Avr);
    if (frames != nullptr) *frames = {};
    events.BusyBegins();
    const bool takesFrames = events.TakesHexDumpFrames();
    // Writes KISS time texts straight from milliseconds. When Write fails, the text is built from
    // the row as for any other form.
    TimeTextCache kissTexts;
    char kissText[kTimeTextLength];
    // Room for the command byte in front of the data, as the hex-dump line shows them.
    std::array<std::uint8_t, kTelemetryDataBytes + 1> frame{};
    std::string line;
    std::int64_t count = 0, withTelemetry = 0, stmDropped = 0, avrDropped = 0;
    bool failed = false;
    for (;;) {
        const Statement::Step step = rows.Next();
        if (step != Statement::Step::Row) {
            failed = step == Statement::Step::Failed;
            break;
        }
        const std::int64_t millis = rows.Int(0);
        const auto form = static_cast<TimeForm>(rows.Int(1));
        if (form == TimeForm::Kiss && kissTexts.Write(static_cast<std::uint64_t>(millis), kissText)) {
            state.SetRxTime({kissText, kTimeTextLength}, ReceptionTime::OfKissMillis(static_cast<std::uint64_t>(millis)));
        } else {
            state.SetRxTimeText(TimeTextAt(rows, 0));
        }
        const std::span<const std::uint8_t> data = rows.Blob(6);
        // Data longer than kTelemetryDataBytes is cut to that size.
        const std::size_t size = std::min(data.size(), kTelemetryDataBytes);
        state.Frame().PlaceRun(data.data(), size);
        // Only frames with a KISS command byte get a hex-dump line; a frame kept from a SatNOGS
        // line alone has none.
        if (!rows.IsNull(5)) {
            frame[0] = static_cast<std::uint8_t>(rows.Int(5));
            std::copy_n(data.data(), size, frame.begin() + 1);
            const std::string& rxTime = state.RxTime();
            // A front end that takes frames gets the bytes; otherwise the line is formatted here
            // into a reused buffer.
            if (takesFrames) {
                events.HexDumpFrame(rxTime, {frame.data(), size + 1});
            } else {
                line.resize(HexDumpLineRoom(rxTime.size(), size + 1));
                const char* end = WriteHexDumpLine(line.data(), rxTime, frame.data(), size + 1);
                events.HexDumpLine({line.data(), static_cast<std::size_t>(end - line.data())});
            }
        }
        const std::int64_t kinds = rows.Int(4);
        const std::int64_t id = rows.Int(3);
        const bool stmAdded = (kinds & kStmKind) != 0 && DecodeStmFrame(state);
        const bool avrAdded = (kinds & kAvrKind) != 0 && DecodeAvrFrame(state);
        // A frame marked for a decoder that adds no record this time counts as dropped.
        stmDropped += (kinds & kStmKind) != 0 && !stmAdded ? 1 : 0;
        avrDropped += (kinds & kAvrKind) != 0 && !avrAdded ? 1 : 0;
        if (frames != nullptr && stmAdded) frames->stm.push_back(id);
        if (frames != nullptr && avrAdded) frames->avr.push_back(id);
        if (stmAdded) events.RecordAdded(FrameKind::Stm, state.Count(FrameKind::Stm));
        if (avrAdded) events.RecordAdded(FrameKind::Avr, state.Count(FrameKind::Avr));
        ++count;
        // A frame with kinds 0 has no telemetry: it is counted but decoded by neither decoder.
        withTelemetry += kinds != 0 ? 1 : 0;
        // A stop ends the read with the records made so far and is not a failure.
        if (events.StopRequested()) break;
    }
    if (stmDropped != 0 || avrDropped != 0) events.FramesDropped(stmDropped, avrDropped);
    events.FramesCounted(count, withTelemetry);
    events.BusyEnds();
    events.FileDone();
    // Only a failed step makes the result false; the events above are sent in every case.
    return !failed || Fail("cannot read the archive");
}

// The names of the stations that received `frame`, each once and sorted by name; an unknown frame
// gives an empty list.
std::optional<std::vector<std::string>> MissionArchive::StationsOfFrame(std::int64_t frame) {
    Statement rows;
    if (!rows.Prepare(db_, "SELECT DISTINCT station.name FROM reception JOIN station ON station.id = reception.station "
                           "WHERE reception.frame = ?1 ORDER BY station.name")) {
        Fail("cannot read the archive");
        return std::nullopt;
    }
    rows.Bind(1, frame);
    std::vector<std::string> names;
    for (Statement::Step step = rows.Next(); step != Statement::Step::Done; step = rows.Next()) {
        if (step == Statement::Step::Failed) {
            Fail("cannot read the archive");
            return std::nullopt;
        }
        names.emplace_back(rows.Text(0));
    }
    return names;
}

std::optional<std::vector<MissionArchive::Reception>> MissionArchive::ReceptionsOfFrame(std::int64_t frame) {
    // Asked once per record of an export: one statement, kept.
    if (!receptionsOfFramePrepared_ &&
        !(receptionsOfFramePrepared_ = receptionsOfFrame_.Prepare(db_, "SELECT reception.ms, station.name, source.kind FROM reception "
                                         "JOIN station ON station.id = reception.station "
                                         "JOIN source ON source.id = reception.source "
                                         "WHERE reception.frame = ?1 ORDER BY reception.ms, station.name"))) {
        Fail("cannot read the archive");
        return std::nullopt;
    }
    receptionsOfFrame_.Bind(1, frame);
    std::vector<Reception> receptions;
    Statement::Step step = receptionsOfFrame_.Next();
    for (; step == Statement::Step::Row; step = receptionsOfFrame_.Next())
        receptions.push_back({receptionsOfFrame_.Int(0), std::string(receptionsOfFrame_.Text(1)),
                              std::string(receptionsOfFrame_.Text(2))});
    // Reset before the result is checked, so the kept statement can be bound again after a failure
    // too.
    receptionsOfFrame_.Reset();
    if (step == Statement::Step::Failed) {
        Fail("cannot read the archive");
        return std::nullopt;
    }
    return receptions;
}

// Per station: how many frames it received, how many only it received, and its first and last
// readable reception time. Stations that received nothing are left out, and the rest are sorted by
// name.
std::optional<std::vector<StationSummary>> MissionArchive::Stations() {
    Statement names, rows;
    if (!names.Prepare(db_, "SELECT id, name FROM station") ||
        !rows.Prepare(db_, "SELECT frame, station, ms, form, time_text FROM reception ORDER BY frame")) {
        Fail("cannot read the archive");
        return std::nullopt;
    }
    struct Share {
        StationSummary summary;
        std::int64_t firstMillis = std::numeric_limits<std::int64_t>::max();
        std::int64_t lastMillis = kUnreadableMillis;
    };
    std::map<std::int64_t, Share> shares; // by station id
    for (Statement::Step step = names.Next(); step == Statement::Step::Row; step = names.Next())
        shares[names.Int(0)].summary.station = std::string(names.Text(1));

    // Receptions come frame by frame: each frame's stations are counted when the next frame begins.
    std::vector<std::int64_t> frameStations;
    // A station may appear more than once in one frame, once per source or time, so ids are made
    // unique before counting. Example: receptions by A, A and B give A and B one frame each and
    // neither an onlyHere.
    auto frameEnds = [&] {
        std::sort(frameStations.begin(), frameStations.end());
        frameStations.erase(std::unique(frameStations.begin(), frameStations.end()), frameStations.end());
        for (const std::int64_t station : frameStations) {
            StationSummary& summary = shares[station].summary;
            ++summary.frames;
            if (frameStations.size() == 1) ++summary.onlyHere;
        }
        frameStations.clear();
    };
    // -1 is no frame id, so the first row always starts a frame, and the first frameEnds call has
    // nothing to count.
    std::int64_t currentFrame = -1;
    Statement::Step step = rows.Next();
    for (; step == Statement::Step::Row; step = rows.Next()) {
        if (rows.Int(0) != currentFrame) {
            frameEnds();
            currentFrame = rows.Int(0);
        }
        const std::int64_t station = rows.Int(1);
        frameStations.push_back(station);
        const std::int64_t millis = rows.Int(2);
        // An unreadable time still counts the frame for its station but sets neither first nor
        // last.
        if (millis == kUnreadableMillis) continue;
        Share& share = shares[station];
        if (millis < share.firstMillis) {
            share.firstMillis = millis;
            share.summary.first = TimeTextAt(rows, 2);
        }
        if (millis > share.lastMillis) {
            share.lastMillis = millis;
            share.summary.last = TimeTextAt(rows, 2);
        }
    }
    if (step == Statement::Step::Failed) {
        Fail("cannot read the archive");
        return std::nullopt;
    }
    // The last frame has no following frame to end it.
    frameEnds();
    std::vector<StationSummary> summaries;
    for (auto& [id, share] : shares)
        if (share.summary.frames != 0) summaries.push_back(std::move(share.summary));
    std::sort(summaries.begin(), summaries.end(),
              [](const StationSummary& a, const StationSummary& b) { return a.station < b.station; });
    return summaries;
}

namespace {

// The reader's notifications during an import: every telemetry frame goes to
// the archive, and its records leave the scratch tables at once, so that
// memory stays small whatever the file's size; the rest goes on to the front end.
class ImportEvents final : public ReaderEvents {
public:
    ImportEvents(MissionArchive& archive, TelemetryState& scratch, ReaderEvents* frontEnd)
        : archive_(archive), scratch_(scratch), frontEnd_(frontEnd) {}

    bool Failed() const { return failed_; }

    // Called once per telemetry frame. The scratch tables are emptied even after a failure, so
    // they never grow.
    void TelemetryFrameDecoded(const DecodedFrame& frame) override {
        if (!failed_ && !archive_.Add(frame)) failed_ = true;
        scratch_.EmptyTable(FrameKind::Stm);
        scratch_.EmptyTable(FrameKind::Avr);
    }
    // Asked between frames: a write failure ends the read at once.
    bool StopRequested() const override { return failed_ || (frontEnd_ != nullptr && frontEnd_->StopRequested()); }
    // -1 when there is no front end to give a descriptor.
    int StopDescriptor() const override { return frontEnd_ != nullptr ? frontEnd_->StopDescriptor() : -1; }
    // The archive keeps no hex-dump lines: they are made from it when it is read.
    bool TakesHexDumpFrames() const override { return true; }

    void BusyBegins() override { Forward(&ReaderEvents::BusyBegins); }
    void BusyEnds() override { Forward(&ReaderEvents::BusyEnds); }
    void FileDone() override { Forward(&ReaderEvents::FileDone); }
    void RunPendingEvents() override { Forward(&ReaderEvents::RunPendingEvents); }
    void SummaryLine(std::string_view line) override {
        if (frontEnd_ != nullptr) frontEnd_->SummaryLine(line);
    }
    void Progress(std::int64_t value) override {
        if (frontEnd_ != nullptr) frontEnd_->Progress(value);
    }
    void BytesRead(std::int64_t count) override {
        if (frontEnd_ != nullptr) frontEnd_->BytesRead(count);
    }
    void InputUnreadable(std::string_view path, std::string_view reason) override {
        if (frontEnd_ != nullptr) frontEnd_->InputUnreadable(path, reason);
    }
    void FramesCutOff(std::int64_t count) override {
        if (frontEnd_ != nullptr) frontEnd_->FramesCutOff(count);
    }
    void FramesCounted(std::int64_t seen, std::int64_t withTelemetry) override {
        if (frontEnd_ != nullptr) frontEnd_->FramesCounted(seen, withTelemetry);
    }

private:
    // The notifications without arguments share this one forwarder.
    void Forward(void (ReaderEvents::*notification)()) {
        if (frontEnd_ != nullptr) (frontEnd_->*notification)();
    }

    MissionArchive& archive_;
    TelemetryState& scratch_;
    ReaderEvents* frontEnd_;
    bool failed_ = false;
};

} // namespace

// Reads a KISS log or SatNOGS export into one archive batch for `station`, with the file's base
// name as source. Only an archive write failure rolls the batch back. The reader's own complaints
// go to the front end, and the frames read so far are committed.
bool AddInputFile(MissionArchive& archive, OpenKind kind, const std::string& path, const std::string& station,
                  ReaderEvents* frontEnd) {
    const ReceptionSource source{station, kind == OpenKind::Kiss ? SourceKind::Kiss : SourceKind::Satnogs,
                                 SourceNameOf(path)};
    if (!archive.BeginBatch(source)) return false;
    TelemetryState scratch;
    scratch.SetMaxRecords(0);
    ImportEvents events(archive, scratch, frontEnd);
    if (kind == OpenKind::Kiss) ReadKissLog(scratch, path, events);
    else ReadSatnogsCsv(scratch, path, events);
    if (events.Failed()) {
        archive.RollbackBatch();
        return false;
    }
    return archive.CommitBatch();
}

} // namespace zelvora::archive
