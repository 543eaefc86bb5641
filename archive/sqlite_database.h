// A thin layer over SQLite's C API: a connection and its prepared statements
// as RAII objects, every failure a value with SQLite's own message.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvora::archive {

class Statement;

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens path with sqlite3_open_v2's flags. False with Error() set when it
    // could not be opened; nothing is read yet (a file that is no database
    // fails at its first statement).
    bool Open(const std::string& path, int flags);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // Runs statements without results; false with Error() set.
    bool Exec(const char* sql);
    // The first column of the first row of a statement without parameters.
    std::optional<std::int64_t> QueryInt(const char* sql);

    // True when the connection may not write to the file.
    bool ReadOnly() const;
    // Rows the last INSERT, UPDATE or DELETE changed.
    int Changes() const;
    // The last failure: SQLite's message, or this layer's.
    const std::string& Error() const { return error_; }
    // SQLite's result code of the last failure (SQLITE_FULL, SQLITE_NOTADB, ...).
    int ErrorCode() const { return errorCode_; }

    sqlite3* Handle() const { return db_; }

private:
    friend class Statement;
    void Fail(int code);

    sqlite3* db_ = nullptr;
    std::string error_;
    int errorCode_ = SQLITE_OK;
};

// A prepared statement of one connection, reset and rebound for each use.
class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // False with the database's Error() set when the SQL does not compile.
    bool Prepare(Database& db, const char* sql);

    // Parameters count from 1, as in SQL.
    void Bind(int index, std::int64_t value);
    void Bind(int index, std::span<const std::uint8_t> blob); // copied
    void Bind(int index, std::string_view text);              // bytes as they are, copied
    void BindNull(int index);

    enum class Step { Row, Done, Failed };
    // The next row; Failed sets the database's Error().
    Step Next();
    // Runs a statement that returns no row and resets it: true when it succeeded.
    bool Run();
    // Ready for a new run; the bindings stay until they are bound again.
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    std::span<const std::uint8_t> Blob(int column) const; // valid until the next step
    std::string_view Text(int column) const;              // the same, as bytes

private:
    Database* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction, rolled back unless committed. BEGIN IMMEDIATE takes
// the write lock at once, so that what it reads first (the next frame's
// number) cannot change under it.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) {}
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool Begin();
    bool Commit();
    void Rollback();
    bool Active() const { return active_; }

private:
    Database& db_;
    bool active_ = false;
};

} // namespace zelvora::archive
