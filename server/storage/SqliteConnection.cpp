/*
 * Wraps a SQLite connection and its prepared statements, turning SQLite errors into StorageError.
 * Prepare compiles each SQL text once and keeps it; the SqliteStatement it returns only borrows
 * the compiled statement, and resets it on destruction. Two live wrappers for the same SQL would
 * share bindings and cursor, so one must go before the next is prepared, and all before the
 * connection closes. Callers bind, then Step through rows or Run to the end.
 */
#include "server/storage/SqliteConnection.h"

#include <chrono>
#include <thread>

#include <sqlite3.h>

#include "server/storage/Storage.h"

namespace server {
namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw StorageError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : m_Db(db), m_Statement(statement) {}

// Resetting ends the statement's hold on its read snapshot or lock, and clearing keeps old values
// from reaching the next user of the cached statement.
SqliteStatement::~SqliteStatement() {
    sqlite3_reset(m_Statement);
    sqlite3_clear_bindings(m_Statement);
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may die before the
    // first Step.
    if (sqlite3_bind_text(m_Statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(m_Db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(m_Statement, index, value) != SQLITE_OK) Fail(m_Db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    if (sqlite3_bind_double(m_Statement, index, value) != SQLITE_OK) Fail(m_Db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    if (sqlite3_bind_null(m_Statement, index) != SQLITE_OK) Fail(m_Db, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::optional<std::string>& text) {
    return text ? Bind(index, *text) : BindNull(index);
}

bool SqliteStatement::Step() {
    int rc = sqlite3_step(m_Statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(m_Db, "step");
}

std::int64_t SqliteStatement::Run() {
    while (Step()) {
    }
    // SQLite updates this count only for INSERT, UPDATE and DELETE; after other statements it is
    // still that of an earlier change.
    return sqlite3_changes64(m_Db);
}

std::string SqliteStatement::Text(int column) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(m_Statement, column));
    // The size is read after the text, because fetching the text may convert the value and change
    // its length.
    int size = sqlite3_column_bytes(m_Statement, column);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

std::int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(m_Statement, column); }
double SqliteStatement::Real(int column) const { return sqlite3_column_double(m_Statement, column); }
bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(m_Statement, column) == SQLITE_NULL; }

SqliteConnection::SqliteConnection(const std::filesystem::path& file, bool fullSync) {
    // NOMUTEX drops SQLite's own locking of the connection, so two threads must not use it at
    // once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &m_Db, flags, nullptr) != SQLITE_OK) {
        std::string message = "cannot open database " + file.string() + ": " +
                              (m_Db ? sqlite3_errmsg(m_Db) : "out of memory");
        // A failed open can still leave a handle to close; the message is copied first because it
        // belongs to that handle.
        sqlite3_close_v2(m_Db);
        throw StorageError(message);
    }
    sqlite3_extended_result_codes(m_Db, 1);
    constexpr int k_BusyMs = 5000;
    sqlite3_busy_timeout(m_Db, k_BusyMs);
    // Switching a new file to WAL takes its lock without the busy handler's wait, so a second
    // server opening the same new file at that moment waits here as long as a statement would.
    for (int waited = 0;; waited += 10) {
        const int code = sqlite3_exec(m_Db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) break;
        // Extended codes keep the primary code in the low byte: SQLITE_BUSY_RECOVERY, 261, gives
        // 5, SQLITE_BUSY.
        const int reason = code & 0xff;
        if ((reason != SQLITE_BUSY && reason != SQLITE_LOCKED) || waited >= k_BusyMs) {
            std::string message = "cannot open database " + file.string() + ": " + sqlite3_errmsg(m_Db);
            sqlite3_close_v2(m_Db);
            throw StorageError(message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // In WAL mode FULL syncs at each commit; NORMAL may lose the latest commits on power failure
    // but keeps the database consistent.
    Execute(fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    Execute("PRAGMA foreign_keys=ON");
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, statement] : m_Statements) sqlite3_finalize(statement);
    sqlite3_close_v2(m_Db);
}

SqliteStatement SqliteConnection::Prepare(const std::string& sql) {
    auto found = m_Statements.find(sql);
    if (found == m_Statements.end()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(m_Db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            Fail(m_Db, "prepare");
        found = m_Statements.emplace(sql, statement).first;
    }
    return SqliteStatement(m_Db, found->second);
}

void SqliteConnection::Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_Db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StorageError("schema: " + message);
    }
}

// IMMEDIATE takes the write lock up front, so a transaction that reads first cannot fail later
// when upgrading to a write.
void SqliteConnection::Begin(bool write) { Prepare(write ? "BEGIN IMMEDIATE" : "BEGIN").Run(); }
void SqliteConnection::Commit() { Prepare("COMMIT").Run(); }

void SqliteConnection::Rollback() noexcept {
    // Autocommit is off only inside a transaction, so this does nothing when SQLite has already
    // rolled back. Prepare could throw, hence the plain exec.
    if (!sqlite3_get_autocommit(m_Db)) sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace server
