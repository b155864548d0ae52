/*
 * Keeps accounts, sessions, cloud items, leaderboards, pending scores, documents, analytics events
 * and push queues in one SQLite file. An operation leases a connection from a bounded pool, runs
 * cached statements on it and hands it back when the lease ends. Writers take m_WriteMutex first
 * and lease second, while readers need only a lease and can run side by side. Cloud saves, score
 * posts and analytics events go through m_Group, which can put several writes into one commit. The
 * constructor brings the schema up to date before the pool holds its first connection.
 */
#include "server/storage/SqliteStorage.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace server {

// A connection borrowed from the pool for the length of one operation.
class SqliteStorage::Lease {
public:
    // Takes over the connection; the owner must outlive the lease, since the destructor calls back
    // into it.
    Lease(SqliteStorage& owner, std::unique_ptr<SqliteConnection> connection)
        : m_Owner(owner), m_Connection(std::move(connection)) {}
    // Leaves the source with a null connection, so its destructor gives nothing back and the
    // connection returns to the pool once.
    Lease(Lease&& other) noexcept : m_Owner(other.m_Owner), m_Connection(std::move(other.m_Connection)) {}
    ~Lease() {
        // Any exit from an operation, a throw included, comes through here. Without it the slot
        // would stay counted in m_Open and a later Acquire could wait for good.
        if (m_Connection) m_Owner.Release(std::move(m_Connection));
    }
    SqliteConnection& operator*() { return *m_Connection; }
    SqliteConnection* operator->() { return m_Connection.get(); }

private:
    SqliteStorage& m_Owner;
    std::unique_ptr<SqliteConnection> m_Connection;
};

namespace {

// One schema step. The rows of the table must stand in rising version order, because CreateSchema
// takes the last row as the newest version and applies the rows as they come.
struct Migration {
    int version;
    const char* sql;
};

// Each step runs once, in order, and the file's user_version records the last one; a step
// once shipped is never edited, a change is a new step. The first step is the schema files
// had before versions were counted (they hold user_version 1 already).
constexpr Migration k_Migrations[] = {
    {1, R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  player_id TEXT PRIMARY KEY,
  username TEXT NOT NULL,
  username_key TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  display_name TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
  token_hash TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_player ON sessions(player_id);
CREATE INDEX IF NOT EXISTS sessions_by_expiry ON sessions(expires_at);
CREATE INDEX IF NOT EXISTS accounts_by_display_name ON accounts(display_name);
CREATE TABLE IF NOT EXISTS cloud_items(
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  item_key TEXT NOT NULL,
  value_json TEXT NOT NULL,
  version INTEGER NOT NULL,
  modified_at INTEGER NOT NULL,
  PRIMARY KEY(player_id, item_key)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS board_periods(
  board_id TEXT PRIMARY KEY,
  period_start INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS leaderboard_entries(
  board_id TEXT NOT NULL,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  tier TEXT NOT NULL,
  score REAL NOT NULL,
  rank_key REAL NOT NULL,
  updated_at INTEGER NOT NULL,
  metadata_json TEXT NOT NULL,
  PRIMARY KEY(board_id, player_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS entries_by_tier_rank ON leaderboard_entries(board_id, tier, rank_key, updated_at, player_id);
CREATE INDEX IF NOT EXISTS entries_by_rank ON leaderboard_entries(board_id, rank_key, updated_at, player_id);
CREATE TABLE IF NOT EXISTS leaderboard_archive(
  board_id TEXT NOT NULL,
  period_start INTEGER NOT NULL,
  period_end INTEGER NOT NULL,
  player_id TEXT NOT NULL,
  tier TEXT NOT NULL,
  score REAL NOT NULL,
  updated_at INTEGER NOT NULL,
  metadata_json TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS archive_by_board ON leaderboard_archive(board_id, period_start);
CREATE TABLE IF NOT EXISTS documents(
  name TEXT PRIMARY KEY,
  body TEXT NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_events(
  id INTEGER PRIMARY KEY,
  player_id TEXT,
  name TEXT NOT NULL,
  params_json TEXT NOT NULL,
  client_time INTEGER NOT NULL,
  received_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS analytics_by_name ON analytics_events(name);
CREATE INDEX IF NOT EXISTS analytics_by_received ON analytics_events(received_at);
)sql"},
    // Verified scores: each entry's mark (empty: none), and the posts waiting for their replay.
    {2, R"sql(
ALTER TABLE leaderboard_entries ADD COLUMN verification TEXT NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS pending_scores(
  id INTEGER PRIMARY KEY,
  board_id TEXT NOT NULL,
  player_id TEXT NOT NULL REFERENCES accounts(player_id),
  tier TEXT NOT NULL,
  score REAL NOT NULL,
  descending INTEGER NOT NULL,
  keep_best INTEGER NOT NULL,
  metadata_json TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  run_log TEXT NOT NULL);
)sql"},
    // Push devices and their queues, shared by every server on the database.
    {3, R"sql(
CREATE TABLE IF NOT EXISTS push_devices(
  token_hash TEXT PRIMARY KEY,
  player_id TEXT NOT NULL,
  seen_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS push_devices_by_player ON push_devices(player_id);
CREATE INDEX IF NOT EXISTS push_devices_by_seen ON push_devices(seen_at);
CREATE TABLE IF NOT EXISTS push_messages(
  id INTEGER PRIMARY KEY,
  token_hash TEXT NOT NULL REFERENCES push_devices(token_hash),
  body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS push_messages_by_device ON push_messages(token_hash, id);
)sql"},
};

// The size of an analytics event as the bounds on the table count it, in bytes.
constexpr const char* k_EventBytes = "length(CAST(name AS BLOB)) + length(CAST(params_json AS BLOB))";
constexpr size_t k_MaxGroup = 256;  // writes in one commit at most

// The column order is a contract with FindAccountWhere, which fills AccountRecord by position: a
// column added or moved here must move there too.
constexpr const char* k_AccountColumns =
    "SELECT player_id, username, username_key, password_hash, display_name, created_at FROM accounts ";

// The account whose `column` holds `value`, if there is one.
std::optional<AccountRecord> FindAccountWhere(SqliteConnection& db, const char* column, const std::string& value) {
    // A column name cannot be a bound parameter, so it is joined into the text; the callers pass
    // fixed literals, and only the value is bound. The text is also the key of the statement
    // cache, so each column gets its own prepared statement.
    auto row = db.Prepare(std::string(k_AccountColumns) + "WHERE " + column + " = ?1");
    row.BindAll(value);
    if (!row.Step()) return std::nullopt;
    return AccountRecord{row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4), row.Int(5)};
}

// A page of the board (of one tier when named) in its order, ranked from `offset`.
std::vector<LeaderboardEntryRecord> ReadPage(SqliteConnection& db, const std::string& boardId,
                                             const std::optional<std::string>& tier, std::int64_t offset,
                                             std::int64_t limit) {
    // Metadata is not even read here: pages go to other players.
    auto rows = tier ? db.Prepare("SELECT e.player_id, a.display_name, e.tier, e.score, e.updated_at, e.verification "
                                   "FROM leaderboard_entries e JOIN accounts a ON a.player_id = e.player_id "
                                   "WHERE e.board_id = ?1 AND e.tier = ?4 "
                                   "ORDER BY e.rank_key, e.updated_at, e.player_id LIMIT ?2 OFFSET ?3")
                     : db.Prepare("SELECT e.player_id, a.display_name, e.tier, e.score, e.updated_at, e.verification "
                                   "FROM leaderboard_entries e JOIN accounts a ON a.player_id = e.player_id "
                                   "WHERE e.board_id = ?1 "
                                   "ORDER BY e.rank_key, e.updated_at, e.player_id LIMIT ?2 OFFSET ?3");
    // ?1 to ?3 mean the same in both queries, which is why the tier is ?4 although it stands
    // earlier in the text: it can be bound afterwards, and only when that query was chosen.
    rows.BindAll(boardId, limit, offset);
    if (tier) rows.Bind(4, *tier);
    std::vector<LeaderboardEntryRecord> page;
    while (rows.Step()) {
        LeaderboardEntryRecord entry;
        entry.boardId = boardId;
        entry.playerId = rows.Text(0);
        entry.playerName = rows.Text(1);
        entry.tier = rows.Text(2);
        entry.score = rows.Real(3);
        entry.updatedAt = rows.Int(4);
        entry.verification = rows.Text(5);
        // Ranks count from zero. The page size is read before the push, so with offset 20 the
        // first row gets 20 and the third gets 22. With a tier named the rank is within that tier,
        // otherwise it is across the whole board.
        entry.rank = offset + static_cast<std::int64_t>(page.size());
        page.push_back(std::move(entry));
    }
    return page;
}

}  // namespace

// Opens the first connection directly rather than through Acquire, so that the schema is in place
// before the pool can hand anything out. A request for 0 connections counts as 1, the one opened
// here.
SqliteStorage::SqliteStorage(const std::filesystem::path& file, bool fullSync, unsigned connections)
    : m_File(file),
      m_FullSync(fullSync),
      m_MaxConnections(std::max(1u, connections)),
      m_Group(
          [this](const std::function<void(SqliteConnection&)>& body) {
              // The order matters twice. Taking the mutex before the lease keeps waiting writers
              // from holding connections that readers could use, and the reverse order of
              // destruction rolls back an unfinished transaction before the connection and then
              // the mutex are given up.
              std::lock_guard write(m_WriteMutex);
              auto db = Acquire();
              SqliteTransaction transaction(*db, true);
              // What the body writes becomes durable together in the one commit below; if the body
              // throws, the transaction's destructor rolls all of it back.
              body(*db);
              transaction.Commit();
          },
          k_MaxGroup) {
    auto first = std::make_unique<SqliteConnection>(m_File, m_FullSync);
    CreateSchema(*first);
    {
        // The running byte total starts from what the file already holds, so the size bound
        // survives a restart. SUM over an empty table is NULL, which COALESCE turns into 0. The
        // block ends the statement before the connection goes into the pool.
        auto size = first->Prepare("SELECT COALESCE(SUM(" + std::string(k_EventBytes) + "), 0) FROM analytics_events");
        size.Step();
        m_AnalyticsBytes = size.Int(0);
    }
    m_Idle.push_back(std::move(first));
    // Counts the connection just put into m_Idle. m_Open covers idle and leased connections alike,
    // and it is what Acquire compares with the limit.
    m_Open = 1;
}

SqliteStorage::~SqliteStorage() = default;

// Brings the file to the newest version in one transaction: either the missing steps and their
// version numbers are all stored, or none are. A new file reports version 0 and gets every step; a
// file at version 1 gets steps 2 and 3.
void SqliteStorage::CreateSchema(SqliteConnection& connection) {
    std::lock_guard write(m_WriteMutex);
    // BEGIN IMMEDIATE takes the file's write lock: a second process opening it at the same
    // time waits, then finds the steps applied.
    connection.Execute("BEGIN IMMEDIATE");
    // BEGIN stays outside the try block, as there is nothing to roll back when it fails.
    try {
        std::int64_t current = 0;
        {
            auto version = connection.Prepare("PRAGMA user_version");
            version.Step();
            current = version.Int(0);
        }
        const int latest = std::end(k_Migrations)[-1].version;
        // A file written by a newer server is refused before any step runs, since its tables may
        // no longer match the statements here.
        if (current > latest)
            throw StorageError("the database's schema is at version " + std::to_string(current) +
                               ", newer than this server knows (" + std::to_string(latest) + "): run the newer server");
        for (const auto& step : k_Migrations) {
            // Skipping by version matters beyond speed: step 2 adds a column with ALTER TABLE,
            // which would fail on a table that already has it.
            if (step.version <= current) continue;
            connection.Execute(step.sql);
            connection.Execute("PRAGMA user_version = " + std::to_string(step.version));
        }
        connection.Execute("COMMIT");
    } catch (...) {
        // Ends the transaction before the error goes on; the version check above leaves by this
        // way as well.
        connection.Rollback();
        throw;
    }
}

// Hands out an idle connection, or opens a new one while fewer than m_MaxConnections exist, or
// waits for a Release. A thread must not call this while it already holds a lease: with a limit of
// 1 it would wait for itself.
SqliteStorage::Lease SqliteStorage::Acquire() {
    std::unique_lock lock(m_PoolMutex);
    m_PoolSignal.wait(lock, [this] { return !m_Idle.empty() || m_Open < m_MaxConnections; });
    if (!m_Idle.empty()) {
        // Takes the connection returned last, whose cached statements were used most recently; new
        // ones are opened only when none is idle.
        auto connection = std::move(m_Idle.back());
        m_Idle.pop_back();
        return Lease(*this, std::move(connection));
    }
    // The slot is claimed before the mutex is released, so other threads see it as taken and the
    // limit holds while the file is opened outside the lock.
    ++m_Open;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<SqliteConnection>(m_File, m_FullSync));
    } catch (...) {
        // Opening failed, so the claimed slot goes back and one waiter is woken to try it. The
        // mutex was unlocked above and has to be taken again for the count.
        std::lock_guard relock(m_PoolMutex);
        --m_Open;
        m_PoolSignal.notify_one();
        throw;
    }
}

// Called by the destructor of Lease. Statements taken from the connection must be gone by now,
// because the next holder may prepare the same SQL text and get the same cached statement.
void SqliteStorage::Release(std::unique_ptr<SqliteConnection> connection) {
    {
        std::lock_guard lock(m_PoolMutex);
        m_Idle.push_back(std::move(connection));
    }
    // One connection came back, so one waiter is enough. Notifying after the block means that the
    // woken thread does not run straight into a held mutex.
    m_PoolSignal.notify_one();
}

// ---- Accounts ----

engine::Result<void> SqliteStorage::CreateAccount(const AccountRecord& account) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    // The insert itself tests whether the name is free: a username_key already present changes 0
    // rows instead of raising an error. Only that conflict is absorbed; a repeated player_id still
    // fails as an error.
    auto changed = db->Prepare("INSERT INTO accounts(player_id, username, username_key, password_hash, display_name, "
                               "created_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(username_key) DO NOTHING")
                       .BindAll(account.playerId, account.username, account.usernameKey, account.passwordHash,
                                account.displayName, account.createdAt)
                       .Run();
    // Returning without Commit rolls the empty transaction back.
    if (changed != 1) return engine::Failure(k_UsernameTaken);
    transaction.Commit();
    return {};
}

std::optional<AccountRecord> SqliteStorage::FindAccountByUsername(const std::string& usernameKey) {
    // The temporary lease lives until the end of the full expression, so the connection goes back
    // only after the record has been read out. The argument must already be in the form stored in
    // username_key, as it is compared exactly as given.
    return FindAccountWhere(*Acquire(), "username_key", usernameKey);
}

std::optional<AccountRecord> SqliteStorage::FindAccountById(const std::string& playerId) {
    return FindAccountWhere(*Acquire(), "player_id", playerId);
}

// A single statement needs no explicit transaction, because SQLite commits it on its own. An
// unknown player changes nothing and is not reported.
void SqliteStorage::UpdatePasswordHash(const std::string& playerId, const std::string& passwordHash) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    db->Prepare("UPDATE accounts SET password_hash = ?2 WHERE player_id = ?1").BindAll(playerId, passwordHash).Run();
}

// Sets the name without looking for other holders; the schema puts no UNIQUE on display_name.
// UpdateDisplayNameIfFree is the variant that checks.
void SqliteStorage::UpdateDisplayName(const std::string& playerId, const std::string& displayName) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    db->Prepare("UPDATE accounts SET display_name = ?2 WHERE player_id = ?1").BindAll(playerId, displayName).Run();
}

// Returns false both when another player holds the name and when the player does not exist.
// Setting one's own current name again succeeds, since the check leaves out the player's own row.
bool SqliteStorage::UpdateDisplayNameIfFree(const std::string& playerId, const std::string& displayName) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    // One statement: the check and the change cannot be split by another writer.
    return db->Prepare("UPDATE accounts SET display_name = ?2 WHERE player_id = ?1 AND NOT EXISTS "
                       "(SELECT 1 FROM accounts WHERE display_name = ?2 AND player_id <> ?1)")
               .BindAll(playerId, displayName)
               .Run() > 0;
}

// ---- Sessions ----

void SqliteStorage::CreateSession(const SessionRecord& session) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    db->Prepare("INSERT INTO sessions(token_hash, player_id, created_at, expires_at) VALUES(?1, ?2, ?3, ?4)")
        .BindAll(session.tokenHash, session.playerId, session.createdAt, session.expiresAt)
        .Run();
}

// Looks the session up by hash alone and does not compare expires_at with the clock, so a session
// past its time is still returned until it is deleted; callers have the expiry in the record.
std::optional<SessionRecord> SqliteStorage::FindSession(const std::string& tokenHash) {
    // The lease is declared before the statement so that it is destroyed after it: the statement
    // is reset first, and only then can another thread get the connection. The other readers here
    // follow the same order.
    auto db = Acquire();
    auto row = db->Prepare("SELECT token_hash, player_id, created_at, expires_at FROM sessions WHERE token_hash = ?1");
    row.BindAll(tokenHash);
    if (!row.Step()) return std::nullopt;
    return SessionRecord{row.Text(0), row.Text(1), row.Int(2), row.Int(3)};
}

void SqliteStorage::DeleteSession(const std::string& tokenHash) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    db->Prepare("DELETE FROM sessions WHERE token_hash = ?1").BindAll(tokenHash).Run();
}

// Ends the player's sessions except the one named. If the kept hash belongs to none of them, all
// of the player's sessions go.
void SqliteStorage::DeleteOtherSessions(const std::string& playerId, const std::string& keepTokenHash) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    db->Prepare("DELETE FROM sessions WHERE player_id = ?1 AND token_hash <> ?2")
        .BindAll(playerId, keepTokenHash)
        .Run();
}

std::int64_t SqliteStorage::DeleteExpiredSessions(TimeMs now) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    // The bound is inclusive: a session whose expires_at equals now counts as expired. Returns how
    // many were removed.
    return db->Prepare("DELETE FROM sessions WHERE expires_at <= ?1").BindAll(now).Run();
}

// ---- Cloud save ----

engine::Result<std::vector<CloudItemRecord>> SqliteStorage::SaveCloudItems(const std::string& playerId,
                                                                           const std::vector<CloudWrite>& items,
                                                                           TimeMs now, std::int64_t maxItemsPerPlayer) {
    std::vector<CloudItemRecord> saved;
    const char* refused = nullptr;
    // The body reports a refusal by returning false and leaving the reason in refused. It must use
    // the connection it is given: leasing another one inside would wait for good when the pool's
    // limit is 1.
    m_Group.Run([&](SqliteConnection& db) {
        // Both results are cleared at the start, so the body leaves the same outcome if it is run
        // more than once.
        saved.clear();
        refused = nullptr;
        // All expected versions are checked before anything is written, so one conflict refuses
        // the whole batch. Items without an expected version skip the check and overwrite whatever
        // is stored.
        for (const auto& item : items) {
            if (!item.expectedVersion) continue;
            auto row = db.Prepare("SELECT version FROM cloud_items WHERE player_id = ?1 AND item_key = ?2");
            row.BindAll(playerId, item.key);
            // A missing item counts as version 0, so an expected version of 0 means that the item
            // must not exist yet. Stored versions start at 1 and cannot be mistaken for it.
            const std::int64_t stored = row.Step() ? row.Int(0) : 0;
            if (stored != *item.expectedVersion) {
                refused = k_VersionConflict;
                return false;
            }
        }
        saved.reserve(items.size());
        for (const auto& item : items) {
            // A new key starts at version 1, an existing one goes up by one, and RETURNING reads
            // the result back from the same statement. With version 4 stored the write returns 5;
            // if the batch holds the same key twice, the two records carry 5 and 6.
            auto row = db.Prepare(
                "INSERT INTO cloud_items(player_id, item_key, value_json, version, modified_at) VALUES(?1, ?2, ?3, 1, "
                "?4) ON CONFLICT(player_id, item_key) DO UPDATE SET value_json = excluded.value_json, "
                "version = version + 1, modified_at = excluded.modified_at RETURNING version");
            row.BindAll(playerId, item.key, item.valueJson, now);
            if (!row.Step()) throw StorageError("cloud save wrote no row");
            // The value is left empty in the returned record, as the caller sent it; key, version
            // and time are what the save adds.
            saved.push_back(CloudItemRecord{item.key, std::string(), row.Int(0), now});
            // Steps past the returned row so that the upsert has run to its end before the next
            // item uses the same cached statement.
            while (row.Step()) {
            }
        }
        // Counted after the writes, so that replacing an existing item costs nothing. With 99
        // items stored and a limit of 100, one new key passes, while two new keys make 101 and the
        // whole batch is refused.
        auto count = db.Prepare("SELECT COUNT(*) FROM cloud_items WHERE player_id = ?1");
        count.BindAll(playerId);
        count.Step();
        if (count.Int(0) > maxItemsPerPlayer) {
            refused = k_TooManyItems;
            return false;  // undone
        }
        return true;
    });
    if (refused) return engine::Failure(refused);
    return saved;
}

std::vector<CloudItemRecord> SqliteStorage::LoadCloudItems(const std::string& playerId,
                                                           const std::vector<std::string>& keys) {
    auto db = Acquire();
    SqliteTransaction transaction(*db, false);  // one consistent view of all keys
    std::vector<CloudItemRecord> found;
    for (const auto& key : keys) {
        auto row = db->Prepare(
            "SELECT value_json, version, modified_at FROM cloud_items WHERE player_id = ?1 AND item_key = ?2");
        row.BindAll(playerId, key);
        // Keys that are not stored are left out, so the result can be shorter than the request and
        // has to be matched by key, not by position. What is found keeps the order of the request.
        if (row.Step()) found.push_back(CloudItemRecord{key, row.Text(0), row.Int(1), row.Int(2)});
    }
    transaction.Commit();
    return found;
}

// ---- Leaderboards ----

void SqliteStorage::ArchiveLiveEntries(SqliteConnection& db, const std::string& boardId, TimeMs periodEnd) {
    // Copies the live entries to the archive and then empties the board. The caller must hold a
    // write transaction, or a failure between the two statements would leave entries in both
    // tables. It must also call this before changing board_periods, because the period's start is
    // read from there, with 0 for a board that has none. The verification mark is not carried
    // over.
    db.Prepare("INSERT INTO leaderboard_archive(board_id, period_start, period_end, player_id, tier, score, "
               "updated_at, metadata_json) SELECT e.board_id, COALESCE(p.period_start, 0), ?2, e.player_id, e.tier, "
               "e.score, e.updated_at, e.metadata_json FROM leaderboard_entries e "
               "LEFT JOIN board_periods p ON p.board_id = e.board_id WHERE e.board_id = ?1")
        .BindAll(boardId, periodEnd)
        .Run();
    db.Prepare("DELETE FROM leaderboard_entries WHERE board_id = ?1").BindAll(boardId).Run();
}

// Starts a new period if periodStart is later than the stored one. With 1000 stored, a call with
// 2000 archives the entries as the period 1000 to 2000 and returns true; repeating the call, or
// passing an earlier start, changes nothing and returns false.
bool SqliteStorage::RollOverBoard(const std::string& boardId, TimeMs periodStart) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    auto row = db->Prepare("SELECT period_start FROM board_periods WHERE board_id = ?1");
    row.BindAll(boardId);
    bool known = row.Step();
    TimeMs stored = known ? row.Int(0) : 0;
    bool rolled = false;
    // A board seen for the first time only gets its period recorded: entries it already has stay
    // live, and this does not count as a roll-over.
    if (!known) {
        db->Prepare("INSERT INTO board_periods(board_id, period_start) VALUES(?1, ?2)")
            .BindAll(boardId, periodStart)
            .Run();
    } else if (stored < periodStart) {
        // The end of the old period is the start of the new one. This has to come before the
        // update below, which overwrites the old start that the archive rows need.
        ArchiveLiveEntries(*db, boardId, periodStart);
        db->Prepare("UPDATE board_periods SET period_start = ?2 WHERE board_id = ?1")
            .BindAll(boardId, periodStart)
            .Run();
        rolled = true;
    }
    transaction.Commit();
    return rolled;
}

// Archives the board at once, whatever its period, and returns how many entries were live. The
// period then starts at now, so a later RollOverBoard call with a start at or before now does
// nothing.
std::int64_t SqliteStorage::ResetBoard(const std::string& boardId, TimeMs now) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    auto count = db->Prepare("SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = ?1");
    count.BindAll(boardId);
    count.Step();
    // Taken before the archiving, which leaves the table empty for this board.
    std::int64_t archived = count.Int(0);
    ArchiveLiveEntries(*db, boardId, now);
    db->Prepare("INSERT INTO board_periods(board_id, period_start) VALUES(?1, ?2) "
                "ON CONFLICT(board_id) DO UPDATE SET period_start = excluded.period_start")
        .BindAll(boardId, now)
        .Run();
    transaction.Commit();
    return archived;
}

LeaderboardEntryRecord SqliteStorage::SubmitScore(const ScoreSubmission& post) {
    // Lower keys rank first on every board, so one index order serves both directions. On a
    // descending board 1500 becomes -1500 and stands ahead of 1200, which becomes -1200.
    const double rankKey = post.descending ? -post.score : post.score;
    m_Group.Run([&](SqliteConnection& db) {
        std::optional<double> storedKey;
        {
            auto row = db.Prepare("SELECT rank_key FROM leaderboard_entries WHERE board_id = ?1 AND player_id = ?2");
            row.BindAll(post.boardId, post.playerId);
            if (row.Step()) storedKey = row.Real(0);
        }
        // The comparison is strict, so an equal score does not replace the stored one and the
        // earlier time keeps its place in a tie. On a descending board with 1200 stored, 1500
        // gives -1500 < -1200 and replaces it, while another 1200 only refreshes the metadata.
        // Without keepBest the new score is stored even if it is worse.
        if (!storedKey || !post.keepBest || rankKey < *storedKey) {
            // A first entry or one that replaces the stored score: the same eight values either
            // way (the mark goes with the score it was given for).
            db.Prepare(storedKey ? "UPDATE leaderboard_entries SET tier = ?3, score = ?4, rank_key = ?5, updated_at = ?6, "
                                   "metadata_json = ?7, verification = ?8 WHERE board_id = ?1 AND player_id = ?2"
                                 : "INSERT INTO leaderboard_entries(board_id, player_id, tier, score, rank_key, "
                                   "updated_at, metadata_json, verification) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                .BindAll(post.boardId, post.playerId, post.tier, post.score, rankKey, post.now, post.metadataJson,
                         post.verification)
                .Run();
        } else {
            // The kept best stays with its own time, so ties keep their order; the contact
            // details are the player's latest.
            db.Prepare("UPDATE leaderboard_entries SET metadata_json = ?3 WHERE board_id = ?1 AND player_id = ?2")
                .BindAll(post.boardId, post.playerId, post.metadataJson)
                .Run();
        }
        return true;
    });
    // The rank is counted after the commit, on a reader: counting is the slow part, and
    // readers run side by side while writers take turns.
    auto db = Acquire();
    // Entry and rank are read in one transaction and so agree with each other. They show the board
    // as it is after the commit, so the result may already include a later post by the same
    // player.
    SqliteTransaction transaction(*db, false);
    auto entry = FindEntry(*db, post.boardId, post.playerId);
    transaction.Commit();
    if (!entry) throw StorageError("score entry vanished");  // an operator's reset came in between
    return *entry;
}

// Reads the entry and its rank with two queries, so the caller wraps both in one transaction;
// otherwise a post between them could give a rank that does not fit the entry. The rank is always
// within the entry's own tier, unlike a ReadPage call without a tier.
std::optional<LeaderboardEntryRecord> SqliteStorage::FindEntry(SqliteConnection& db, const std::string& boardId,
                                                               const std::string& playerId) {
    auto row = db.Prepare(
        "SELECT e.tier, e.score, e.rank_key, e.updated_at, e.metadata_json, a.display_name, e.verification "
        "FROM leaderboard_entries e JOIN accounts a ON a.player_id = e.player_id "
        "WHERE e.board_id = ?1 AND e.player_id = ?2");
    row.BindAll(boardId, playerId);
    if (!row.Step()) return std::nullopt;
    LeaderboardEntryRecord entry;
    entry.boardId = boardId;
    entry.playerId = playerId;
    entry.tier = row.Text(0);
    entry.score = row.Real(1);
    double rankKey = row.Real(2);
    entry.updatedAt = row.Int(3);
    entry.metadataJson = row.Text(4);
    entry.playerName = row.Text(5);
    entry.verification = row.Text(6);
    // The row values compare from left to right: key first, then time, then player id, the same
    // order as in ReadPage. The count of entries strictly ahead is the zero-based rank: of two
    // entries with key 10 updated at 5 and 7, the second has one ahead and gets rank 1.
    auto ahead = db.Prepare("SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = ?1 AND tier = ?2 AND "
                            "(rank_key, updated_at, player_id) < (?3, ?4, ?5)");
    ahead.BindAll(boardId, entry.tier, rankKey, entry.updatedAt, playerId);
    ahead.Step();
    entry.rank = ahead.Int(0);
    return entry;
}

std::optional<LeaderboardEntryRecord> SqliteStorage::FindEntry(const std::string& boardId, const std::string& playerId) {
    auto db = Acquire();
    SqliteTransaction transaction(*db, false);
    auto entry = FindEntry(*db, boardId, playerId);
    transaction.Commit();
    return entry;
}

std::vector<LeaderboardEntryRecord> SqliteStorage::ListEntries(const std::string& boardId,
                                                               const std::optional<std::string>& tier,
                                                               std::int64_t offset, std::int64_t limit) {
    auto db = Acquire();
    return ReadPage(*db, boardId, tier, offset, limit);
}

// Counts the whole board or one tier, matching the two forms of ListEntries, so that the total
// fits the pages.
std::int64_t SqliteStorage::CountEntries(const std::string& boardId, const std::optional<std::string>& tier) {
    auto db = Acquire();
    auto row = tier ? db->Prepare("SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = ?1 AND tier = ?2")
                    : db->Prepare("SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = ?1");
    row.BindAll(boardId);
    if (tier) row.Bind(2, *tier);
    row.Step();
    return row.Int(0);
}

std::vector<LeaderboardEntryRecord> SqliteStorage::ListEntriesAround(const std::string& boardId,
                                                                     const std::optional<std::string>& tier,
                                                                     const std::string& playerId,
                                                                     std::int64_t around) {
    auto db = Acquire();
    // One read transaction: the rank and the rows come from the same moment, so a post that
    // lands in between cannot shift the player out of their own window.
    SqliteTransaction transaction(*db, false);
    // The rank counts those ahead in the order the pages use (ties to the earlier update,
    // then the player id), within the tier when one is named.
    auto rank = db->Prepare(
        "SELECT (SELECT COUNT(*) FROM leaderboard_entries o WHERE o.board_id = e.board_id "
        "AND (?3 IS NULL OR o.tier = ?3) "
        "AND (o.rank_key, o.updated_at, o.player_id) < (e.rank_key, e.updated_at, e.player_id)) "
        "FROM leaderboard_entries e WHERE e.board_id = ?1 AND e.player_id = ?2 AND (?3 IS NULL OR e.tier = ?3)");
    rank.BindAll(boardId, playerId);
    if (tier) rank.Bind(3, *tier);
    // The player has no entry on this board, or none in the named tier. The read transaction is
    // simply rolled back, as it wrote nothing.
    if (!rank.Step()) return {};
    const std::int64_t own = rank.Int(0);
    const std::int64_t first = std::max<std::int64_t>(0, own - around);
    // The window holds the rows before the player, the player's own and those after. With rank 20
    // and around 5 it starts at 15 and asks for 5 + 5 + 1 = 11 rows. With rank 3 it is cut off at
    // 0 and asks for 3 + 5 + 1 = 9, so the far side does not grow. ReadPage returns fewer rows
    // near the end of the board.
    std::vector<LeaderboardEntryRecord> rows = ReadPage(*db, boardId, tier, first, own - first + around + 1);
    transaction.Commit();
    return rows;
}

// ---- Score posts waiting for their replay ----

std::int64_t SqliteStorage::AddPendingScore(const PendingScoreRecord& pending) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    const ScoreSubmission& post = pending.submission;
    // The two flags are widened to std::int64_t explicitly, because a plain bool would fit the
    // integer and the double overload of Bind equally well and not compile. The submission's
    // verification mark is not stored here.
    db->Prepare("INSERT INTO pending_scores(board_id, player_id, tier, score, descending, keep_best, metadata_json, "
                "created_at, run_log) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .BindAll(post.boardId, post.playerId, post.tier, post.score, std::int64_t{post.descending},
                 std::int64_t{post.keepBest}, post.metadataJson, post.now, pending.runLog)
        .Run();
    // last_insert_rowid belongs to the connection, so it has to be asked on the one that did the
    // insert and before any other insert runs there.
    auto id = db->Prepare("SELECT last_insert_rowid()");
    id.Step();
    const std::int64_t added = id.Int(0);
    transaction.Commit();
    return added;
}

// Returns the oldest posts first, at most limit of them, and leaves them in the table: the same
// posts come back on the next call until DeletePendingScore removes them.
std::vector<PendingScoreRecord> SqliteStorage::ListPendingScores(std::int64_t limit) {
    auto db = Acquire();
    auto rows = db->Prepare("SELECT id, board_id, player_id, tier, score, descending, keep_best, metadata_json, "
                            "created_at, run_log FROM pending_scores ORDER BY id LIMIT ?1");
    rows.BindAll(limit);
    std::vector<PendingScoreRecord> pending;
    while (rows.Step()) {
        PendingScoreRecord record;
        record.id = rows.Int(0);
        ScoreSubmission& post = record.submission;
        post.boardId = rows.Text(1);
        post.playerId = rows.Text(2);
        post.tier = rows.Text(3);
        post.score = rows.Real(4);
        // The flags were stored as 0 or 1 by AddPendingScore. The verification field is not read,
        // as the table has no column for it.
        post.descending = rows.Int(5) != 0;
        post.keepBest = rows.Int(6) != 0;
        post.metadataJson = rows.Text(7);
        post.now = rows.Int(8);
        record.runLog = rows.Text(9);
        pending.push_back(std::move(record));
    }
    return pending;
}

// Removing an id that is already gone changes nothing and raises no error.
void SqliteStorage::DeletePendingScore(std::int64_t id) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    db->Prepare("DELETE FROM pending_scores WHERE id = ?1").BindAll(id).Run();
    transaction.Commit();
}

// ---- Documents ----

std::optional<std::string> SqliteStorage::LoadDocument(const std::string& name) {
    auto db = Acquire();
    auto row = db->Prepare("SELECT body FROM documents WHERE name = ?1");
    row.BindAll(name);
    if (!row.Step()) return std::nullopt;
    return row.Text(0);
}

void SqliteStorage::SaveDocument(const std::string& name, const std::string& body, TimeMs now) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    // Replaces the whole body under the name, or creates it; there is no version check, so the
    // last writer wins.
    db->Prepare("INSERT INTO documents(name, body, updated_at) VALUES(?1, ?2, ?3) ON CONFLICT(name) DO UPDATE SET "
                "body = excluded.body, updated_at = excluded.updated_at")
        .BindAll(name, body, now)
        .Run();
}

// ---- Analytics ----

std::int64_t SqliteStorage::AppendAnalyticsEvents(const std::vector<AnalyticsEventRecord>& events) {
    std::int64_t added = 0;
    // The events of one call are written by one body, so they are stored together or, on a
    // failure, not at all.
    m_Group.Run([&](SqliteConnection& db) {
        for (const auto& event : events) {
            db.Prepare("INSERT INTO analytics_events(player_id, name, params_json, client_time, received_at) "
                       "VALUES(?1, ?2, ?3, ?4, ?5)")
                .BindAll(event.playerId, event.name, event.paramsJson, event.clientTime, event.receivedAt)
                .Run();
        }
        return true;
    });
    // Counted only after Run has returned, so a write that throws adds nothing to the total.
    // size() counts bytes, as the cast to BLOB does in k_EventBytes: a name of one two-byte
    // character adds 2 on either side. The two measures have to stay the same, or the total drifts
    // from the table.
    for (const auto& event : events) added += static_cast<std::int64_t>(event.name.size() + event.paramsJson.size());
    // The return value is the new running total for the table, not the size of this batch.
    return m_AnalyticsBytes += added;
}

// Applies two bounds in turn, first age and then size, and returns how many events were removed. A
// bound of 0 or less switches that part off.
std::int64_t SqliteStorage::TrimAnalyticsEvents(TimeMs receivedBefore, std::int64_t maxBytes) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    std::int64_t removed = 0, freed = 0;
    if (receivedBefore > 0) {
        auto rows = db->Prepare("DELETE FROM analytics_events WHERE received_at < ?1 RETURNING " +
                                std::string(k_EventBytes));
        rows.BindAll(receivedBefore);
        // RETURNING yields one row for each deleted event, so one pass gives both the number
        // removed and the bytes freed.
        while (rows.Step()) {
            ++removed;
            freed += rows.Int(0);
        }
    }
    // What remains after the age bound, so that the size bound does not remove events to make room
    // that was already gained.
    const std::int64_t stored = m_AnalyticsBytes - freed;
    if (maxBytes > 0 && stored > maxBytes) {
        // Oldest first (ids grow as events arrive), until the table is back at 90%.
        const std::int64_t toFree = stored - maxBytes / 10 * 9;
        std::int64_t lastId = -1, sum = 0;
        {
            auto rows = db->Prepare("SELECT id, " + std::string(k_EventBytes) + " FROM analytics_events ORDER BY id");
            // The sum is tested before stepping, so no row beyond the last one needed is read. The
            // event that reaches the target is included, so the result can fall somewhat below
            // 90%.
            while (sum < toFree && rows.Step()) {
                lastId = rows.Int(0);
                sum += rows.Int(1);
            }
        }
        // -1 stays only if no row was read. Otherwise the ids up to lastId are exactly the rows
        // that were summed, as the scan went in id order inside this write transaction.
        if (lastId >= 0) {
            removed += db->Prepare("DELETE FROM analytics_events WHERE id <= ?1").BindAll(lastId).Run();
            freed += sum;
        }
    }
    transaction.Commit();
    // Changed only after the commit, so that a rollback leaves the total matching the table. It
    // subtracts rather than assigns, because AppendAnalyticsEvents adds its bytes without holding
    // the write mutex.
    m_AnalyticsBytes -= freed;
    return removed;
}

// ---- Push messages ----

bool SqliteStorage::AddPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now,
                                  TimeMs idleBefore, std::int64_t maxDevices) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    // Messages go before their devices: the subquery finds them through push_devices, and each
    // message row refers to a device row.
    db->Prepare("DELETE FROM push_messages WHERE token_hash IN (SELECT token_hash FROM push_devices WHERE seen_at < ?1)")
        .BindAll(idleBefore)
        .Run();
    db->Prepare("DELETE FROM push_devices WHERE seen_at < ?1").BindAll(idleBefore).Run();
    auto count = db->Prepare("SELECT COUNT(*) FROM push_devices");
    count.Step();
    // Counted after the clean-up, so idle devices do not keep a new one out. At exactly maxDevices
    // the new device is refused, since adding it would exceed the bound.
    if (count.Int(0) >= maxDevices) {
        transaction.Commit();  // the idle ones stay gone
        return false;
    }
    db->Prepare("INSERT INTO push_devices(token_hash, player_id, seen_at) VALUES(?1, ?2, ?3)")
        .BindAll(tokenHash, playerId, now)
        .Run();
    transaction.Commit();
    return true;
}

// Moves a known device to a player and refreshes its time. It never creates a device: an unknown
// token matches no row and gives false.
bool SqliteStorage::BindPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    return db->Prepare("UPDATE push_devices SET player_id = ?2, seen_at = ?3 WHERE token_hash = ?1")
               .BindAll(tokenHash, playerId, now)
               .Run() > 0;
}

// Queues one copy of the message for each device that is reached and returns that number, which is
// 0 if there are none. Then it trims each of those queues to its newest maxQueued messages: with a
// bound of 3 and ids 5, 6, 8 and 9 in a queue, they are numbered 4, 3, 2, 1 from the newest back,
// and 5 is dropped.
std::int64_t SqliteStorage::QueuePushMessage(const std::string& playerId, const std::string& message,
                                             std::int64_t maxQueued) {
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    // The insert and the trim below select devices by the same condition; a change to one has to
    // be made in the other, or some queues would grow without being trimmed.
    const std::int64_t reached =
        db->Prepare("INSERT INTO push_messages(token_hash, body) SELECT token_hash, ?2 FROM push_devices "
                    "WHERE ?1 = '' OR player_id = ?1")
            .BindAll(playerId, message)
            .Run();
    // Only the devices just reached can have grown past the bound.
    db->Prepare("DELETE FROM push_messages WHERE id IN (SELECT id FROM (SELECT m.id, ROW_NUMBER() OVER "
                "(PARTITION BY m.token_hash ORDER BY m.id DESC) AS newer FROM push_messages m JOIN push_devices d "
                "ON d.token_hash = m.token_hash WHERE ?1 = '' OR d.player_id = ?1) WHERE newer > ?2)")
        .BindAll(playerId, maxQueued)
        .Run();
    transaction.Commit();
    return reached;
}

// Hands over a device's queued messages in the order they were queued and removes them. No value
// means that the device is unknown; an empty list means that it is known but has nothing waiting.
std::optional<std::vector<std::string>> SqliteStorage::TakePushMessages(const std::string& tokenHash, TimeMs now) {
    bool stale = false;
    {
        // Polls mostly find nothing: look first, so that they do not queue for the writer.
        auto db = Acquire();
        auto row = db->Prepare(
            "SELECT seen_at, EXISTS(SELECT 1 FROM push_messages WHERE token_hash = ?1) FROM push_devices "
            "WHERE token_hash = ?1");
        row.BindAll(tokenHash);
        if (!row.Step()) return std::nullopt;
        // The time is rewritten only once it has fallen more than one step behind, so frequent
        // polls do not each cause a write. With a step of 1000 and now at 5000, a device last seen
        // at 4000 is left alone and one seen at 3999 is updated.
        stale = row.Int(0) < now - k_PushSeenStep;
        if (!stale && row.Int(1) == 0) return std::vector<std::string>();
    }
    // The block above has given its connection back before this point. Waiting for the mutex while
    // still holding it could block for good, with the current writer waiting for a free
    // connection. The device may have been removed in between; then both statements match nothing
    // and the list is empty.
    std::lock_guard write(m_WriteMutex);
    auto db = Acquire();
    SqliteTransaction transaction(*db, true);
    if (stale) db->Prepare("UPDATE push_devices SET seen_at = ?2 WHERE token_hash = ?1").BindAll(tokenHash, now).Run();
    std::vector<std::pair<std::int64_t, std::string>> taken;
    // Reading and removing are one statement, so two polls for the same device cannot both receive
    // a message.
    auto rows = db->Prepare("DELETE FROM push_messages WHERE token_hash = ?1 RETURNING id, body");
    rows.BindAll(tokenHash);
    while (rows.Step()) taken.emplace_back(rows.Int(0), rows.Text(1));
    // Committed before anything is returned: if the commit fails the messages stay queued, and
    // once it succeeds they are not handed out again.
    transaction.Commit();
    std::sort(taken.begin(), taken.end());  // RETURNING promises no order
    std::vector<std::string> messages;
    messages.reserve(taken.size());
    // The sort went by id. A new message gets an id above the highest one in the table, so among
    // messages queued at the same time the id order is the order of arrival.
    for (auto& [id, body] : taken) messages.push_back(std::move(body));
    return messages;
}

// ---- Counts ----

Storage::Counts SqliteStorage::ReadCounts(const std::vector<std::string>& boardIds) {
    auto db = Acquire();
    SqliteTransaction transaction(*db, false);
    auto single = [&](const std::string& sql) {
        auto row = db->Prepare(sql);
        // COUNT without GROUP BY yields exactly one row even on an empty table, so the result of
        // Step needs no check; the same holds for the entry counts below.
        row.Step();
        return row.Int(0);
    };
    Counts counts;
    counts.accounts = single("SELECT COUNT(*) FROM accounts");
    counts.sessions = single("SELECT COUNT(*) FROM sessions");
    counts.cloudItems = single("SELECT COUNT(*) FROM cloud_items");
    counts.analyticsEvents = single("SELECT COUNT(*) FROM analytics_events");
    {
        auto rows = db->Prepare("SELECT name, COUNT(*) FROM analytics_events GROUP BY name");
        while (rows.Step()) counts.analyticsByName[rows.Text(0)] = rows.Int(1);
    }
    for (const auto& boardId : boardIds) {
        BoardCounts board{boardId};
        auto live = db->Prepare("SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = ?1");
        live.BindAll(boardId);
        live.Step();
        board.liveEntries = live.Int(0);
        auto archived = db->Prepare("SELECT COUNT(*) FROM leaderboard_archive WHERE board_id = ?1");
        archived.BindAll(boardId);
        archived.Step();
        board.archivedEntries = archived.Int(0);
        auto period = db->Prepare("SELECT period_start FROM board_periods WHERE board_id = ?1");
        period.BindAll(boardId);
        // Unlike a count, this query may find no row; a board without a recorded period then keeps
        // the default value of the field.
        if (period.Step()) board.periodStart = period.Int(0);
        counts.boards.push_back(std::move(board));
    }
    transaction.Commit();
    return counts;
}

}  // namespace server
