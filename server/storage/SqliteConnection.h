#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// One prepared statement in use: bind, step, read columns. Reset when it goes out of scope,
// so the cached statement is ready for the next use.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binding, 1-based as in SQL.
    SqliteStatement& Bind(int index, const std::string& text);
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, double value);
    SqliteStatement& BindNull(int index);
    SqliteStatement& Bind(int index, const std::optional<std::string>& text);
    // Binds the values to ?1, ?2, ... in their order.
    template <class... Values>
    SqliteStatement& BindAll(const Values&... values) {
        int index = 0;
        (Bind(++index, values), ...);
        return *this;
    }

    // True while there is a row to read; throws StorageError on failure.
    bool Step();
    // Runs a statement that returns no rows; returns the number of rows changed.
    std::int64_t Run();

    std::string Text(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* m_Db;
    sqlite3_stmt* m_Statement;
};

// One connection to the database file with its prepared statements, kept for reuse.
// Used by one thread at a time.
class SqliteConnection {
public:
    SqliteConnection(const std::filesystem::path& file, bool fullSync);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // The statement for this SQL text, prepared once per connection.
    SqliteStatement Prepare(const std::string& sql);
    // For schema set-up only: runs SQL text that takes no parameters.
    void Execute(const std::string& sql);

    void Begin(bool write);
    void Commit();
    void Rollback() noexcept;

private:
    sqlite3* m_Db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_Statements;
};

// Begins a transaction and rolls it back unless Commit is called.
class SqliteTransaction {
public:
    SqliteTransaction(SqliteConnection& connection, bool write) : m_Connection(connection) {
        m_Connection.Begin(write);
    }
    ~SqliteTransaction() {
        if (!m_Done) m_Connection.Rollback();
    }
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit() {
        m_Connection.Commit();
        m_Done = true;
    }

private:
    SqliteConnection& m_Connection;
    bool m_Done = false;
};

}  // namespace server
