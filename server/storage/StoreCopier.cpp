/*
 * Copies each table listed in Tables() from a SQLite file into an empty PostgreSQL database and
 * reports row counts and checksums for both sides. The column lists drive everything: they build
 * the SELECT and INSERT texts and tell SqliteRow and PostgresRow how to turn a row into the same
 * text on either side. Copy hashes the source rows while inserting them in one target transaction,
 * moves the id sequences past the copied ids, commits, and only then reads the target back in the
 * same order. Differences are not judged here: the caller compares the two halves of each report.
 */
#include "server/storage/StoreCopier.h"

#include <sodium.h>

#include <charconv>
#include <optional>

#include <pqxx/pqxx>

#include "server/storage/PostgresConnection.h"
#include "server/storage/PostgresStorage.h"
#include "server/storage/SqliteConnection.h"
#include "server/storage/SqliteStorage.h"

namespace server {
namespace {

// Selects how a value is read and spelled as text. Reals need their own kind because both sides
// must write the same double with the same digits before it is hashed.
enum class Kind { Text, Int, Real };

struct Column {
    const char* name;
    Kind kind;
};

// The position of a column here is its position in the SELECT, in the INSERT's parameters and in
// the converted row, so one list keeps all of them in step.
struct Table {
    const char* name;
    std::vector<Column> columns;
    // The checksum depends on row order, so rows that tie must be identical. That is why
    // leaderboard_archive sorts by all of its columns: two rows equal in every one can swap places
    // without changing the hash.
    const char* order;  // a total order both databases sort the same way (bytes for text)
};

// Every table a deployment keeps, in an order that satisfies the references.
const std::vector<Table>& Tables() {
    // Built once, on the first call; the returned reference stays valid, and both passes of Copy
    // see the same tables in the same order.
    static const std::vector<Table> k_Tables = {
        {"accounts",
         {{"player_id", Kind::Text}, {"username", Kind::Text}, {"username_key", Kind::Text},
          {"password_hash", Kind::Text}, {"display_name", Kind::Text}, {"created_at", Kind::Int}},
         "player_id"},
        {"sessions",
         {{"token_hash", Kind::Text}, {"player_id", Kind::Text}, {"created_at", Kind::Int}, {"expires_at", Kind::Int}},
         "token_hash"},
        {"cloud_items",
         {{"player_id", Kind::Text}, {"item_key", Kind::Text}, {"value_json", Kind::Text}, {"version", Kind::Int},
          {"modified_at", Kind::Int}},
         "player_id, item_key"},
        {"board_periods", {{"board_id", Kind::Text}, {"period_start", Kind::Int}}, "board_id"},
        {"leaderboard_entries",
         {{"board_id", Kind::Text}, {"player_id", Kind::Text}, {"tier", Kind::Text}, {"score", Kind::Real},
          {"rank_key", Kind::Real}, {"updated_at", Kind::Int}, {"metadata_json", Kind::Text},
          {"verification", Kind::Text}},
         "board_id, player_id"},
        {"leaderboard_archive",
         {{"board_id", Kind::Text}, {"period_start", Kind::Int}, {"period_end", Kind::Int}, {"player_id", Kind::Text},
          {"tier", Kind::Text}, {"score", Kind::Real}, {"updated_at", Kind::Int}, {"metadata_json", Kind::Text}},
         "board_id, period_start, period_end, player_id, tier, score, updated_at, metadata_json"},
        {"documents", {{"name", Kind::Text}, {"body", Kind::Text}, {"updated_at", Kind::Int}}, "name"},
        {"analytics_events",
         {{"id", Kind::Int}, {"player_id", Kind::Text}, {"name", Kind::Text}, {"params_json", Kind::Text},
          {"client_time", Kind::Int}, {"received_at", Kind::Int}},
         "id"},
        {"pending_scores",
         {{"id", Kind::Int}, {"board_id", Kind::Text}, {"player_id", Kind::Text}, {"tier", Kind::Text},
          {"score", Kind::Real}, {"descending", Kind::Int}, {"keep_best", Kind::Int}, {"metadata_json", Kind::Text},
          {"created_at", Kind::Int}, {"run_log", Kind::Text}},
         "id"},
        {"push_devices", {{"token_hash", Kind::Text}, {"player_id", Kind::Text}, {"seen_at", Kind::Int}}, "token_hash"},
        {"push_messages", {{"id", Kind::Int}, {"token_hash", Kind::Text}, {"body", Kind::Text}}, "id"},
    };
    return k_Tables;
}

std::string ColumnList(const Table& table) {
    std::string list;
    for (const auto& column : table.columns) list += (list.empty() ? "" : ", ") + std::string(column.name);
    return list;
}

// One value in the form both sides agree on: integers and shortest round-trip doubles as
// text, text as it is; none for NULL.
using Value = std::optional<std::string>;

std::string FormatReal(double value) {
    // to_chars writes no terminating zero, hence the string is cut at the returned end. It ignores
    // the locale, and 64 characters are ample for a shortest double: 0.1 becomes "0.1", 1500.0
    // becomes "1500".
    char text[64];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A running checksum of rows: each value with its length, so that no two rows run together.
class RowDigest {
public:
    RowDigest() { crypto_generichash_init(&m_State, nullptr, 0, 32); }
    void Add(const std::vector<Value>& row) {
        for (const auto& value : row) {
            // ("ab", "c") is hashed as "2:ab;1:c;" and ("a", "bc") as "1:a;2:bc;". NULL gives
            // "null", which differs from the text null ("4:null") and from empty text ("0:").
            const std::string field = value ? std::to_string(value->size()) + ":" + *value : "null";
            crypto_generichash_update(&m_State, reinterpret_cast<const unsigned char*>(field.data()), field.size());
            crypto_generichash_update(&m_State, reinterpret_cast<const unsigned char*>(";"), 1);
        }
        crypto_generichash_update(&m_State, reinterpret_cast<const unsigned char*>("\n"), 1);
        ++m_Rows;
    }
    // Finishes the hash state, so call it once, after the last Add. The row count stays readable
    // afterwards.
    std::string Hex() {
        unsigned char digest[32];
        crypto_generichash_final(&m_State, digest, sizeof digest);
        char hex[sizeof digest * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
        return hex;
    }
    std::int64_t rows() const { return m_Rows; }

private:
    crypto_generichash_state m_State{};
    std::int64_t m_Rows = 0;
};

// Expects a statement that selects ColumnList(table), since values are fetched by position. NULL
// is tested before the kind, so that it stays apart from 0 and from empty text.
std::vector<Value> SqliteRow(const SqliteStatement& rows, const Table& table) {
    std::vector<Value> row;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const int column = static_cast<int>(i);
        if (rows.IsNull(column)) {
            row.emplace_back();
            continue;
        }
        switch (table.columns[i].kind) {
            case Kind::Text: row.emplace_back(rows.Text(column)); break;
            case Kind::Int: row.emplace_back(std::to_string(rows.Int(column))); break;
            case Kind::Real: row.emplace_back(FormatReal(rows.Real(column))); break;
        }
    }
    return row;
}

// The counterpart of SqliteRow; the two must spell equal values alike or the checksums differ.
// Numbers are parsed and formatted again, so the server's own spelling of a double does not reach
// the hash.
std::vector<Value> PostgresRow(const pqxx::row& rows, const Table& table) {
    std::vector<Value> row;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const auto& field = rows[static_cast<pqxx::row::size_type>(i)];
        if (field.is_null()) {
            row.emplace_back();
            continue;
        }
        switch (table.columns[i].kind) {
            case Kind::Text: row.emplace_back(field.as<std::string>()); break;
            case Kind::Int: row.emplace_back(std::to_string(field.as<std::int64_t>())); break;
            case Kind::Real: row.emplace_back(FormatReal(field.as<double>())); break;
        }
    }
    return row;
}

}  // namespace

std::vector<StoreCopier::TableReport> StoreCopier::Copy(const std::filesystem::path& sqliteFile,
                                                        const std::string& postgresUrl) {
    if (!std::filesystem::is_regular_file(sqliteFile))
        throw StorageError("no SQLite database at " + sqliteFile.string());
    // Opening through the store checks the file's schema version (and brings an older one up to date).
    { SqliteStorage check(sqliteFile, true, 1); }
    // The target gets its schema the same way, then must hold nothing yet.
    { PostgresStorage check(postgresUrl, 1); }
    SqliteConnection source(sqliteFile, true);
    PostgresConnection target(postgresUrl);

    std::vector<TableReport> reports;
    try {
        // One transaction spans all tables: an exception before the commit destroys it and rolls
        // every insert back, so a failed copy can be started again on the same database.
        pqxx::work copy(target.raw());
        // All tables are checked before the first insert, so copied rows never mix with rows that
        // were there.
        for (const auto& table : Tables()) {
            auto held = copy.exec("SELECT COUNT(*) FROM " + std::string(table.name))[0][0].as<std::int64_t>();
            if (held > 0)
                throw StorageError(std::string("the PostgreSQL database holds ") + table.name +
                                   " already: copy only into a new database");
        }
        // Taken once for all tables: otherwise a session created after the accounts were read
        // could arrive without its account.
        const SqliteTransaction snapshot(source, false);  // one consistent view of the file
        for (const auto& table : Tables()) {
            // Two columns give "$1, $2", so board_periods gets INSERT INTO board_periods(board_id,
            // period_start) VALUES($1, $2).
            std::string placeholders;
            for (size_t i = 1; i <= table.columns.size(); ++i)
                placeholders += (i > 1 ? ", $" : "$") + std::to_string(i);
            const std::string insert = "INSERT INTO " + std::string(table.name) + "(" + ColumnList(table) +
                                       ") VALUES(" + placeholders + ")";
            RowDigest digest;
            auto rows = source.Prepare("SELECT " + ColumnList(table) + " FROM " + table.name + " ORDER BY " + table.order);
            while (rows.Step()) {
                auto row = SqliteRow(rows, table);
                digest.Add(row);
                // These pointers lead into the strings of `row`, which must stay alive and
                // unchanged until Run returns. A null pointer is sent as NULL.
                std::vector<const char*> values;
                for (const auto& value : row) values.push_back(value ? value->c_str() : nullptr);
                target.Run(copy, insert, pqxx::prepare::make_dynamic_params(values));
            }
            // The target's count and checksum stay blank until the read-back below fills them in.
            reports.push_back(TableReport{table.name, digest.rows(), 0, digest.Hex(), ""});
        }
        // What the PostgreSQL store keeps beside the rows: the next ids and the events' size.
        for (const char* table : {"analytics_events", "pending_scores", "push_messages"})
            copy.exec(std::string("SELECT setval(pg_get_serial_sequence('") + table + "', 'id'), COALESCE(MAX(id), 0) + 1, "
                      "false) FROM " + table);
        // Counts bytes, not characters: the name jump with params {"n":1} adds 4 + 7 = 11. SUM
        // over no rows is NULL, which COALESCE turns into 0.
        copy.exec("UPDATE analytics_size SET bytes = (SELECT COALESCE(SUM(octet_length(name) + "
                  "octet_length(params_json)), 0) FROM analytics_events) WHERE id = 1");
        copy.commit();
    } catch (const StorageError&) {
        // Passed on unchanged; the handler below would catch it too and put its own prefix before
        // the message.
        throw;
    } catch (const std::exception& e) {
        throw StorageError(std::string("copy failed, nothing was written: ") + e.what());
    }

    // Read back what is now committed, the same way.
    pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> check(target.raw());
    // Reports were appended in the order of Tables(), so index i names the same table in both.
    for (size_t i = 0; i < Tables().size(); ++i) {
        const auto& table = Tables()[i];
        RowDigest digest;
        for (const auto& row : target.Run(check, "SELECT " + ColumnList(table) + " FROM " + table.name + " ORDER BY " +
                                                     table.order))
            digest.Add(PostgresRow(row, table));
        reports[i].targetRows = digest.rows();
        reports[i].targetChecksum = digest.Hex();
    }
    return reports;
}

}  // namespace server
