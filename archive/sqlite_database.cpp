/*
 * Wraps the SQLite C API as RAII objects. Database owns the connection and records each failure's
 * message and code through Fail, which Statement and Transaction also call, so a caller reads one
 * Error() whatever step failed. Transaction runs BEGIN IMMEDIATE, COMMIT and ROLLBACK on the
 * connection it refers to.
 */
#include "archive/sqlite_database.h"

#include <cstring>
#include <utility>

namespace zelvora::archive {

// sqlite3_close_v2 defers the real close until the connection's statements are finalized, so it
// does not matter whether the Database or its Statements are destroyed first.
Database::~Database() { Close(); }

bool Database::Open(const std::string& path, int flags) {
    Close();
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code == SQLITE_OK) {
        // Another process (the window reading while zelvora-decode imports)
        // may hold the lock for a moment: wait for it rather than fail.
        sqlite3_busy_timeout(db_, 10000);
        // Extended codes let Fail tell SQLITE_IOERR_WRITE apart from other I/O errors.
        sqlite3_extended_result_codes(db_, 1);
        return true;
    }
    // sqlite3_open_v2 usually returns a handle even on failure, and that handle carries the
    // message; without one, only the code's generic text is available.
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    errorCode_ = code;
    Close();
    return false;
}

void Database::Close() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void Database::Fail(int code) {
    // ErrorCode() keeps the primary code only: SQLITE_IOERR_WRITE, 778, becomes 778 & 0xff = 10,
    // which is SQLITE_IOERR.
    errorCode_ = code & 0xff;
    error_ = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    // "disk I/O error" alone does not say that the file may grow no further.
    const int systemError = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    if ((errorCode_ == SQLITE_IOERR || errorCode_ == SQLITE_CANTOPEN) && systemError != 0)
        error_ += std::string(" (") + std::strerror(systemError) + ")";
    // A statement that fails to spill its pages leaves no system error behind.
    else if (code == SQLITE_IOERR_WRITE)
        error_ += " (a write failed: the disk is full or the file may grow no further)";
}

bool Database::Exec(const char* sql) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) return true;
    Fail(code);
    return false;
}

// A statement that returns no row also gives nullopt, but leaves Error() untouched; a NULL in the
// column reads as 0.
std::optional<std::int64_t> Database::QueryInt(const char* sql) {
    Statement statement;
    if (!statement.Prepare(*this, sql)) return std::nullopt;
    if (statement.Next() != Statement::Step::Row) return std::nullopt;
    return statement.Int(0);
}

// sqlite3_db_readonly gives -1 when there is no database named main, and that counts as writable
// here.
bool Database::ReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

int Database::Changes() const { return sqlite3_changes(db_); }

Statement::~Statement() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_ != nullptr) sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

bool Statement::Prepare(Database& db, const char* sql) {
    // Preparing again first finalizes the previous statement; after a failure, stmt_ stays null.
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    db_ = &db;
    const int code = sqlite3_prepare_v3(db.db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (code == SQLITE_OK) return true;
    db.Fail(code);
    return false;
}

void Statement::Bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }

void Statement::Bind(int index, std::span<const std::uint8_t> blob) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away right after
    // binding.
    sqlite3_bind_blob(stmt_, index, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
}

void Statement::Bind(int index, std::string_view text) {
    // Bound as a BLOB, so the bytes are stored exactly as given.
    sqlite3_bind_blob(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::BindNull(int index) { sqlite3_bind_null(stmt_, index); }

Statement::Step Statement::Next() {
    const int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) return Step::Row;
    if (code == SQLITE_DONE) return Step::Done;
    db_->Fail(code);
    return Step::Failed;
}

bool Statement::Run() {
    const Step step = Next();
    // The reset also happens after a failure, so the statement can be run again with new bindings.
    Reset();
    return step != Step::Failed;
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    // Cheaper than sqlite3_clear_bindings on every row; a NULL must then be bound as such.
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::span<const std::uint8_t> Statement::Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::string_view Statement::Text(int column) const {
    const std::span<const std::uint8_t> bytes = Blob(column);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Transaction::~Transaction() { Rollback(); }

bool Transaction::Begin() {
    // If the write lock is still held elsewhere after the 10 s busy wait, active_ stays false and
    // Commit returns false at once.
    active_ = db_.Exec("BEGIN IMMEDIATE");
    return active_;
}

bool Transaction::Commit() {
    if (!active_) return false;
    if (!db_.Exec("COMMIT")) {
        // A failed COMMIT (a full disk) may leave the transaction open.
        Rollback();
        return false;
    }
    active_ = false;
    return true;
}

void Transaction::Rollback() {
    if (!active_) return;
    active_ = false;
    // Straight to SQLite: the database keeps the error that made the caller roll back.
    if (sqlite3_get_autocommit(db_.Handle()) == 0) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace zelvora::archive
