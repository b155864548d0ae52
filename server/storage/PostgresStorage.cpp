/*
 * Keeps accounts, sessions, cloud saves, leaderboards, analytics, push messages and rate limits in
 * PostgreSQL, for several servers sharing one database. The operations hand a body to Use, which
 * borrows a connection through Acquire, times the work, turns database errors into StorageError
 * and may run the body again; the Lease then returns the connection through Release. The pool's
 * idle list and open count are shared between threads under m_PoolMutex. The constructor brings
 * the schema up to date before any operation can query it. Servers take turns by row, table and
 * advisory locks in the database.
 */
#include "server/storage/PostgresStorage.h"

#include <algorithm>

#include <pqxx/except>
#include <pqxx/nontransaction>
#include <pqxx/transaction>

namespace server {

// A connection borrowed from the pool for the length of one operation; one that broke is
// dropped instead of going back.
class PostgresStorage::Lease {
public:
    // Takes over the connection; its place in m_Open was already counted by Acquire. The lease
    // keeps a reference to the storage and calls back into it, so it must end before the storage
    // does.
    Lease(PostgresStorage& owner, std::unique_ptr<PostgresConnection> connection)
        : m_Owner(owner), m_Connection(std::move(connection)) {}
    // The moved-from lease is left with a null connection, so its destructor does nothing and the
    // connection is released once.
    Lease(Lease&& other) noexcept : m_Owner(other.m_Owner), m_Connection(std::move(other.m_Connection)) {}
    ~Lease() {
        // Null here means Discard has already given the place back; releasing again would lower
        // m_Open twice for one connection and let the pool grow past its limit.
        if (m_Connection) m_Owner.Release(std::move(m_Connection));
    }
    PostgresConnection& operator*() { return *m_Connection; }
    // Closes the connection and gives up its place in the pool, so that Acquire can open another.
    // The lease must not be dereferenced afterwards.
    void Discard() {
        m_Connection.reset();
        m_Owner.Release(nullptr);
    }

private:
    PostgresStorage& m_Owner;
    std::unique_ptr<PostgresConnection> m_Connection;
};

namespace {

using Write = pqxx::work;                                                      // read committed
using Snapshot = pqxx::transaction<pqxx::repeatable_read, pqxx::read_only>;  // one view for several reads
// One statement, which PostgreSQL runs as a transaction of its own: one round trip where
// BEGIN and COMMIT around it would make three, all of them the database's CPU.
using Single = pqxx::nontransaction;

// The first run counts: a rollback on runs 1 and 2 starts the body again, and one on run 3 reaches
// the caller as a StorageError.
constexpr int k_Attempts = 3;  // runs of an operation PostgreSQL rolled back by itself

// Keys of the advisory locks: (class, id) pairs, so that they never meet another's.
constexpr int k_SchemaLock = 1;
// The id beside this class is a hash of the display name. Two different names with the same hash
// merely wait for each other; the query that follows the lock compares the names themselves.
constexpr int k_DisplayNameLock = 2;

// Versions must rise through the list: Migrate skips by comparing them, and LatestSchemaVersion
// takes the last element's as the highest.
struct Migration {
    int version;
    const char* sql;
};

// Each step runs once, in order, in one transaction with its version's row; a step once
// shipped is never edited, a change is a new step. Text keys sort by bytes (COLLATE "C"),
// as in the SQLite store, so both rank ties the same way.
constexpr Migration k_Migrations[] = {
    {1, R"sql(
CREATE TABLE accounts(
  player_id TEXT COLLATE "C" PRIMARY KEY,
  username TEXT NOT NULL,
  username_key TEXT COLLATE "C" NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  display_name TEXT COLLATE "C" NOT NULL,
  created_at BIGINT NOT NULL);
CREATE INDEX accounts_by_display_name ON accounts(display_name);
CREATE TABLE sessions(
  token_hash TEXT COLLATE "C" PRIMARY KEY,
  player_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(player_id),
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL);
CREATE INDEX sessions_by_player ON sessions(player_id);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE cloud_items(
  player_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(player_id),
  item_key TEXT COLLATE "C" NOT NULL,
  value_json TEXT NOT NULL,
  version BIGINT NOT NULL,
  modified_at BIGINT NOT NULL,
  PRIMARY KEY(player_id, item_key));
CREATE TABLE board_periods(
  board_id TEXT COLLATE "C" PRIMARY KEY,
  period_start BIGINT NOT NULL);
CREATE TABLE leaderboard_entries(
  board_id TEXT COLLATE "C" NOT NULL,
  player_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(player_id),
  tier TEXT COLLATE "C" NOT NULL,
  score DOUBLE PRECISION NOT NULL,
  rank_key DOUBLE PRECISION NOT NULL,
  updated_at BIGINT NOT NULL,
  metadata_json TEXT NOT NULL,
  PRIMARY KEY(board_id, player_id));
CREATE INDEX entries_by_tier_rank ON leaderboard_entries(board_id, tier, rank_key, updated_at, player_id);
CREATE INDEX entries_by_rank ON leaderboard_entries(board_id, rank_key, updated_at, player_id);
CREATE TABLE leaderboard_archive(
  board_id TEXT COLLATE "C" NOT NULL,
  period_start BIGINT NOT NULL,
  period_end BIGINT NOT NULL,
  player_id TEXT COLLATE "C" NOT NULL,
  tier TEXT COLLATE "C" NOT NULL,
  score DOUBLE PRECISION NOT NULL,
  updated_at BIGINT NOT NULL,
  metadata_json TEXT NOT NULL);
CREATE INDEX archive_by_board ON leaderboard_archive(board_id, period_start);
CREATE TABLE documents(
  name TEXT COLLATE "C" PRIMARY KEY,
  body TEXT NOT NULL,
  updated_at BIGINT NOT NULL);
CREATE TABLE analytics_events(
  id BIGSERIAL PRIMARY KEY,
  player_id TEXT COLLATE "C",
  name TEXT COLLATE "C" NOT NULL,
  params_json TEXT NOT NULL,
  client_time BIGINT NOT NULL,
  received_at BIGINT NOT NULL);
CREATE INDEX analytics_by_name ON analytics_events(name);
CREATE INDEX analytics_by_received ON analytics_events(received_at);
-- The size of the stored events, kept beside them so that every server reads the same.
CREATE TABLE analytics_size(
  id INTEGER PRIMARY KEY CHECK (id = 1),
  bytes BIGINT NOT NULL);
INSERT INTO analytics_size(id, bytes) VALUES(1, 0);
)sql"},
    {2, R"sql(
-- Rate limits and sign-in delays, shared by every server. A row without a value is a key
-- being looked at for the first time (it exists only to be locked).
CREATE TABLE shared_limits(
  limit_name TEXT COLLATE "C" NOT NULL,
  limit_key TEXT COLLATE "C" NOT NULL,
  value DOUBLE PRECISION,
  updated_at BIGINT,
  until BIGINT,
  PRIMARY KEY(limit_name, limit_key));
CREATE INDEX shared_limits_by_age ON shared_limits(limit_name, updated_at);
)sql"},
    {3, R"sql(
-- A player's rank is the entries ahead of theirs. Counting those one by one takes tens of
-- milliseconds at a million players, so the entries also fall into buckets of rank_key, about
-- 64 to each doubling of the score (finer where scores are small and players crowd), with a
-- count for each bucket kept by a trigger: a rank is the counts of the buckets ahead plus the
-- entries ahead within the player's own bucket.
CREATE FUNCTION tarnwick_rank_bucket(rank_key DOUBLE PRECISION) RETURNS BIGINT
  LANGUAGE SQL IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN rank_key >= 0 THEN floor(ln(1 + rank_key) * 64)::BIGINT
                ELSE -floor(ln(1 - rank_key) * 64)::BIGINT - 1 END $$;
ALTER TABLE leaderboard_entries
  ADD COLUMN rank_bucket BIGINT GENERATED ALWAYS AS (tarnwick_rank_bucket(rank_key)) STORED;
CREATE INDEX entries_by_bucket ON leaderboard_entries(board_id, tier, rank_bucket, rank_key, updated_at, player_id);
CREATE TABLE leaderboard_bucket_counts(
  board_id TEXT COLLATE "C" NOT NULL,
  tier TEXT COLLATE "C" NOT NULL,
  rank_bucket BIGINT NOT NULL,
  entries BIGINT NOT NULL,
  PRIMARY KEY(board_id, tier, rank_bucket));
INSERT INTO leaderboard_bucket_counts
  SELECT board_id, tier, rank_bucket, COUNT(*) FROM leaderboard_entries GROUP BY board_id, tier, rank_bucket;
CREATE FUNCTION tarnwick_count_buckets() RETURNS TRIGGER LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    IF TG_OP = 'UPDATE' AND OLD.board_id = NEW.board_id AND OLD.tier = NEW.tier
       AND OLD.rank_bucket = NEW.rank_bucket THEN
      RETURN NULL;  -- the same bucket: nothing to count
    END IF;
    UPDATE leaderboard_bucket_counts SET entries = entries - 1
      WHERE board_id = OLD.board_id AND tier = OLD.tier AND rank_bucket = OLD.rank_bucket;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO leaderboard_bucket_counts(board_id, tier, rank_bucket, entries)
      VALUES(NEW.board_id, NEW.tier, NEW.rank_bucket, 1)
      ON CONFLICT(board_id, tier, rank_bucket) DO UPDATE SET entries = leaderboard_bucket_counts.entries + 1;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER entries_counted AFTER INSERT OR UPDATE OR DELETE ON leaderboard_entries
  FOR EACH ROW EXECUTE FUNCTION tarnwick_count_buckets();
)sql"},
    {4, R"sql(
-- Verified scores: each entry's mark (empty: none), and the posts waiting for their replay.
ALTER TABLE leaderboard_entries ADD COLUMN verification TEXT NOT NULL DEFAULT '';
CREATE TABLE pending_scores(
  id BIGSERIAL PRIMARY KEY,
  board_id TEXT COLLATE "C" NOT NULL,
  player_id TEXT COLLATE "C" NOT NULL REFERENCES accounts(player_id),
  tier TEXT COLLATE "C" NOT NULL,
  score DOUBLE PRECISION NOT NULL,
  descending SMALLINT NOT NULL,  -- 0 or 1, as the single-machine store keeps them
  keep_best SMALLINT NOT NULL,
  metadata_json TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  run_log TEXT NOT NULL);
)sql"},
    {5, R"sql(
-- Push devices and their queues: a device may poll any server and finds what any was given.
CREATE TABLE push_devices(
  token_hash TEXT COLLATE "C" PRIMARY KEY,
  player_id TEXT COLLATE "C" NOT NULL,
  seen_at BIGINT NOT NULL);
CREATE INDEX push_devices_by_player ON push_devices(player_id);
CREATE INDEX push_devices_by_seen ON push_devices(seen_at);
CREATE TABLE push_messages(
  id BIGSERIAL PRIMARY KEY,
  token_hash TEXT COLLATE "C" NOT NULL REFERENCES push_devices(token_hash),
  body TEXT NOT NULL);
CREATE INDEX push_messages_by_device ON push_messages(token_hash, id);
)sql"},
    {6, R"sql(
-- The same bucket in PL/pgSQL: an SQL function that cannot be inlined (it is STRICT around a
-- CASE) has its text parsed again by every statement that computes rank_bucket, which was an
-- eighth of the database's work for a score post. PL/pgSQL keeps it compiled per connection.
CREATE OR REPLACE FUNCTION tarnwick_rank_bucket(rank_key DOUBLE PRECISION) RETURNS BIGINT
  LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
  IF rank_key >= 0 THEN
    RETURN floor(ln(1 + rank_key) * 64)::BIGINT;
  END IF;
  RETURN -floor(ln(1 - rank_key) * 64)::BIGINT - 1;
END $$;
)sql"},
    {7, R"sql(
-- A post that does not beat the kept best changes only the contact details, and most posts
-- are such: the counts' trigger now fires on an update only when the entry leaves its bucket.
-- The new triggers are in place before this transaction ends, and dropping the old one locks
-- the table until then, so no write in between goes uncounted.
DROP TRIGGER entries_counted ON leaderboard_entries;
CREATE TRIGGER entries_counted_insert AFTER INSERT ON leaderboard_entries
  FOR EACH ROW EXECUTE FUNCTION tarnwick_count_buckets();
CREATE TRIGGER entries_counted_delete AFTER DELETE ON leaderboard_entries
  FOR EACH ROW EXECUTE FUNCTION tarnwick_count_buckets();
CREATE TRIGGER entries_counted_update AFTER UPDATE ON leaderboard_entries
  FOR EACH ROW WHEN ((OLD.board_id, OLD.tier, OLD.rank_bucket) IS DISTINCT FROM (NEW.board_id, NEW.tier, NEW.rank_bucket))
  EXECUTE FUNCTION tarnwick_count_buckets();
)sql"},
};

// The size of an analytics event as the bounds on the table count it, in bytes.
constexpr const char* k_EventBytes = "octet_length(name) + octet_length(params_json)";

// Reads NULL as an empty string, so a caller that must tell the two apart has to test the field
// itself, as ChangeLimit does.
std::string Text(const pqxx::field& field) { return field.is_null() ? std::string() : field.as<std::string>(); }

// Reads columns by position, so the SELECT lists of both account lookups must keep this order:
// player id, username, username key, password hash, display name, creation time. Only the first
// row is looked at; each lookup filters on a unique column, so there is no second.
std::optional<AccountRecord> AccountFrom(const pqxx::result& rows) {
    if (rows.empty()) return std::nullopt;
    const auto& row = rows[0];
    return AccountRecord{Text(row[0]), Text(row[1]), Text(row[2]), Text(row[3]), Text(row[4]),
                         row[5].as<std::int64_t>()};
}

// A null pointer is bound as SQL NULL, while an optional that holds an empty string is bound as
// that string. The pointer borrows from `text`, which must stay alive and unchanged until the
// query has been sent.
const char* NullableText(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// A row of a page: player id, display name, tier, score, updated at, verification.
LeaderboardEntryRecord PageEntry(const std::string& boardId, const pqxx::row& row, std::int64_t rank) {
    // metadataJson stays empty, since the page queries do not select it. The rank comes from the
    // caller, because a row does not know its place in the page.
    LeaderboardEntryRecord entry;
    entry.boardId = boardId;
    entry.playerId = Text(row[0]);
    entry.playerName = Text(row[1]);
    entry.tier = Text(row[2]);
    entry.score = row[3].as<double>();
    entry.updatedAt = row[4].as<std::int64_t>();
    entry.verification = Text(row[5]);
    entry.rank = rank;
    return entry;
}

// The player's entry with its rank in its tier, in one statement (one snapshot): the whole
// buckets ahead from their counts, then the entries ahead in the player's own bucket from
// its index (the row comparison is a range of it).
std::optional<LeaderboardEntryRecord> ReadEntry(PostgresConnection& db, pqxx::transaction_base& tx,
                                                const std::string& boardId, const std::string& playerId) {
    // A lower rank_key is ahead, and the rank counts from 0. If the buckets ahead hold 40 and 7
    // entries and 2 more are ahead in the player's own bucket, the rank is 40 + 7 + 2 = 49. This
    // holds only while tarnwick_rank_bucket never puts a lower key in a higher bucket and the
    // triggers keep the counts exact. COALESCE gives 0 when no bucket lies ahead.
    auto rows = db.Run(tx,
                       "SELECT e.tier, e.score, e.updated_at, e.metadata_json, a.display_name, e.verification, "
                       "(SELECT COALESCE(SUM(c.entries), 0) FROM leaderboard_bucket_counts c WHERE c.board_id = "
                       "e.board_id AND c.tier = e.tier AND c.rank_bucket < e.rank_bucket)::BIGINT + "
                       "(SELECT COUNT(*) FROM leaderboard_entries o WHERE o.board_id = e.board_id AND o.tier = e.tier "
                       "AND o.rank_bucket = e.rank_bucket AND "
                       "(o.rank_key, o.updated_at, o.player_id) < (e.rank_key, e.updated_at, e.player_id)) "
                       "FROM leaderboard_entries e JOIN accounts a ON a.player_id = e.player_id "
                       "WHERE e.board_id = $1 AND e.player_id = $2",
                       boardId, playerId);
    // No row means the player has no entry on this board. The join finds a name for every entry,
    // because player_id references accounts.
    if (rows.empty()) return std::nullopt;
    LeaderboardEntryRecord entry;
    entry.boardId = boardId;
    entry.playerId = playerId;
    entry.tier = Text(rows[0][0]);
    entry.score = rows[0][1].as<double>();
    entry.updatedAt = rows[0][2].as<std::int64_t>();
    entry.metadataJson = Text(rows[0][3]);
    entry.playerName = Text(rows[0][4]);
    entry.verification = Text(rows[0][5]);
    entry.rank = rows[0][6].as<std::int64_t>();
    return entry;
}

// Moves the board's live entries to the archive in one statement, so that a score
// committed while the reset runs is either archived or kept live, never lost.
std::int64_t ArchiveLiveEntries(PostgresConnection& db, pqxx::transaction_base& tx, const std::string& boardId,
                                TimeMs periodStart, TimeMs periodEnd) {
    // The DELETE fires the counting trigger for each row, so the bucket counts fall together with
    // the entries and a following post starts from the right totals. The archive has no columns
    // for the rank key or the verification mark, so those end here. Nothing is committed: the
    // caller's transaction must also change board_periods and commit both.
    auto moved = db.Run(tx,
                        "WITH moved AS (DELETE FROM leaderboard_entries WHERE board_id = $1 RETURNING *) "
                        "INSERT INTO leaderboard_archive(board_id, period_start, period_end, player_id, tier, score, "
                        "updated_at, metadata_json) SELECT board_id, $2, $3, player_id, tier, score, updated_at, "
                        "metadata_json FROM moved",
                        boardId, periodStart, periodEnd);
    // The count is that of the outer INSERT, which is one archived row for each deleted entry; an
    // empty board gives 0.
    return static_cast<std::int64_t>(moved.affected_rows());
}

}  // namespace

// Runs `body` with a borrowed connection and returns what it returns. The body opens and commits
// its own transaction, and as it may run again from its start, anything it builds up must be
// declared inside it. It must not call Use itself: with a pool of one it would wait for the
// connection it is holding. Helpers such as ReadEntry therefore take the connection and
// transaction as arguments.
template <class Body>
auto PostgresStorage::Use(Body&& body) {
    // Both kinds of rerun share this counter. A rollback on attempt 1 followed by a broken
    // connection on attempt 2 gives up there, because a broken connection is forgiven on the first
    // attempt only.
    for (int attempt = 1;; ++attempt) {
        const auto asked = std::chrono::steady_clock::now();
        // Acquire stands outside the try below, so a connection that cannot be opened is reported
        // to the caller at once, without another attempt.
        auto db = Acquire();
        const auto leased = std::chrono::steady_clock::now();
        // Timed whichever way the body leaves.
        struct Timer {
            // Refers to m_Timings without copying it. Each attempt has its own Timer, so an
            // operation that ran twice reports two pairs of times.
            const TimingObserver& observer;
            std::chrono::steady_clock::time_point asked, leased;
            // The timer is declared after the lease and so ends before it: the observer runs
            // before the connection goes back to the pool, and a slow one keeps other threads
            // waiting. It must not throw, as an exception leaving a destructor ends the process.
            ~Timer() {
                if (!observer) return;
                observer("connection", leased - asked);
                observer("operation", std::chrono::steady_clock::now() - leased);
            }
        } timer{m_Timings, asked, leased};
        try {
            // The body's transaction is closed by the time this returns or throws; one that was
            // not committed is rolled back. The connection can then go back to the pool without an
            // open transaction.
            return body(*db);
        } catch (const StorageError&) {
            // Errors already in the storage's own words, such as Migrate's version check, pass
            // unchanged instead of being wrapped by the general handler at the end.
            throw;
        } catch (const pqxx::statement_completion_unknown& e) {
            // In libpqxx this type derives from transaction_rollback, so its handler has to stand
            // before that one. Behind it, a statement that may have taken effect would be run
            // again.
            db.Discard();
            throw StorageError(std::string("PostgreSQL: the statement's outcome is unknown: ") + e.what());
        } catch (const pqxx::transaction_rollback& e) {
            // Rolled back whole by the server (deadlock, serialization): safe to run again.
            if (attempt >= k_Attempts) throw StorageError(std::string("PostgreSQL: ") + e.what());
        } catch (const pqxx::in_doubt_error& e) {
            // The commit may or may not have reached the disk. Running the body again could apply
            // its writes twice, so the caller is told instead. SubmitScore throws this same type
            // on purpose to get this treatment.
            db.Discard();
            throw StorageError(std::string("PostgreSQL: the connection broke during a commit: ") + e.what());
        } catch (const pqxx::broken_connection& e) {
            // The transaction never committed; once more on a fresh connection (the server
            // may have restarted since this one was opened).
            db.Discard();
            // A failure on the first attempt falls out of the handler and the loop starts over
            // with another connection; the next such failure is reported.
            if (attempt >= 2) throw StorageError(std::string("PostgreSQL: ") + e.what());
        } catch (const std::exception& e) {
            // Constraint violations, SQL errors and failed conversions end here without a rerun,
            // since the same input would fail again. The connection is kept, and Release looks at
            // whether it is still open.
            throw StorageError(std::string("PostgreSQL: ") + e.what());
        }
    }
}

// Opens the first connection and migrates before returning, so a wrong URL, a refused login or a
// schema that is too new stops the server at its start. A limit of 0 is raised to 1, as Acquire
// would otherwise wait for a connection that could never be opened.
PostgresStorage::PostgresStorage(const std::string& url, unsigned connections)
    : m_Url(url), m_MaxConnections(std::max(1u, connections)) {
    m_Idle.push_back(std::make_unique<PostgresConnection>(m_Url));
    // Set before Migrate, which borrows this connection through Use. The count must include it, or
    // the pool could open one connection more than its limit.
    m_Open = 1;
    Migrate();
}

// The idle connections close with m_Idle. No operation may still be running, because its lease
// would give the connection back to a storage that is gone.
PostgresStorage::~PostgresStorage() = default;

// Reads the last element of k_Migrations, so a new step has to be added at the end of the list.
int PostgresStorage::LatestSchemaVersion() { return std::end(k_Migrations)[-1].version; }

// Brings the schema from whatever version it has to the latest in a single transaction. A failing
// step undoes the steps before it as well, so the database is found either at its old version or
// at the newest one.
void PostgresStorage::Migrate() {
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        // Servers that start together wait here for the first one's migrations.
        db.Run(tx, "SELECT pg_advisory_xact_lock($1, 0)", k_SchemaLock);
        // Comes after the lock because CREATE TABLE IF NOT EXISTS alone does not protect two
        // sessions that create the same table at the same moment: one of them can still fail.
        tx.exec("CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
        // An empty table gives 0, so that each step runs. The transaction is read committed, so a
        // server that waited at the lock sees here the versions the first one has just committed.
        const int current = db.Run(tx, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
        // A server older than the schema refuses to start rather than write to tables whose rules
        // it does not know. Throwing leaves the transaction uncommitted.
        if (current > LatestSchemaVersion())
            throw StorageError("the database's schema is at version " + std::to_string(current) +
                               ", newer than this server knows (" + std::to_string(LatestSchemaVersion()) +
                               "): run the newer server");
        for (const auto& step : k_Migrations) {
            // With the schema at version 5, steps 1 to 5 are passed over and 6 and 7 run.
            if (step.version <= current) continue;
            // Sent as plain text and not through Run, since a step holds several statements and a
            // prepared statement can hold only one.
            tx.exec(step.sql);
            // now() is the time the transaction began, so steps applied together carry the same
            // applied_at.
            db.Run(tx, "INSERT INTO schema_migrations(version, applied_at) VALUES($1, "
                       "(extract(epoch from now()) * 1000)::bigint)",
                   step.version);
        }
        // Ends the transaction and with it the advisory lock; the servers waiting for it then find
        // nothing left to do.
        tx.commit();
    });
}

// Reads the version from the database, where LatestSchemaVersion gives the one this program knows.
int PostgresStorage::SchemaVersion() {
    return Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        return db.Run(tx, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations")[0][0].as<int>();
    });
}

// Lends an idle connection if there is one, opens a new one while the limit allows it, and
// otherwise waits without a time limit until Release signals.
PostgresStorage::Lease PostgresStorage::Acquire() {
    std::unique_lock lock(m_PoolMutex);
    m_PoolSignal.wait(lock, [this] { return !m_Idle.empty() || m_Open < m_MaxConnections; });
    if (!m_Idle.empty()) {
        // The connection returned last is lent first, so under light load the same few are used
        // again, with their statements already prepared.
        auto connection = std::move(m_Idle.back());
        m_Idle.pop_back();
        return Lease(*this, std::move(connection));
    }
    // The place is taken before the mutex is let go, and connecting happens without the mutex so
    // that other threads can borrow and return meanwhile. With a limit of 2 and one connection
    // lent, this makes the count 2, and a third thread waits instead of opening another.
    ++m_Open;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<PostgresConnection>(m_Url));
    } catch (...) {
        // Gives back the place reserved above and wakes a waiter, which may try to connect in its
        // turn. Without it, each failed connect would shrink the pool for good.
        Release(nullptr);
        throw;
    }
}

// Counts idle and lent connections, and also those still being opened, whose place Acquire has
// already reserved.
unsigned PostgresStorage::openConnections() const {
    std::lock_guard lock(m_PoolMutex);
    return m_Open;
}

// The connections in the pool at this moment; openConnections minus this number are lent or being
// opened. The two calls lock separately, so their results may come from different moments.
unsigned PostgresStorage::idleConnections() const {
    std::lock_guard lock(m_PoolMutex);
    return static_cast<unsigned>(m_Idle.size());
}

// Takes back a connection, or with null only the place of one that was discarded or never opened.
// Each call must match one place counted in m_Open.
void PostgresStorage::Release(std::unique_ptr<PostgresConnection> connection) {
    {
        std::lock_guard lock(m_PoolMutex);
        if (connection && connection->isOpen())
            m_Idle.push_back(std::move(connection));
        else
            --m_Open;  // a broken one makes room for a fresh one
    }
    // One call frees one connection or one place, so waking one waiter is enough. The mutex is
    // released first, so the woken thread does not run straight into it.
    m_PoolSignal.notify_one();
}

// ---- Accounts ----

engine::Result<void> PostgresStorage::CreateAccount(const AccountRecord& account) {
    // The return type is spelled out because the body returns both a Failure and an empty value,
    // from which a single type cannot be deduced.
    return Use([&](PostgresConnection& db) -> engine::Result<void> {
        Write tx(db.raw());
        // The unique username_key decides between two sign-ups for one name, even on different
        // servers: the later insert waits for the earlier and then adds nothing. The conflict rule
        // covers that column only, so a repeated player id raises an error and reaches the caller
        // as a StorageError.
        auto added = db.Run(tx,
                            "INSERT INTO accounts(player_id, username, username_key, password_hash, display_name, "
                            "created_at) VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT(username_key) DO NOTHING",
                            account.playerId, account.username, account.usernameKey, account.passwordHash,
                            account.displayName, account.createdAt);
        // Zero rows means the key was there already. Returning without a commit rolls the
        // transaction back, which has nothing to undo.
        if (added.affected_rows() != 1) return engine::Failure(k_UsernameTaken);
        tx.commit();
        return {};
    });
}

// The argument is compared with username_key as it stands, so the caller must pass the name in the
// same form that CreateAccount stored as the key.
std::optional<AccountRecord> PostgresStorage::FindAccountByUsername(const std::string& usernameKey) {
    return Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        return AccountFrom(db.Run(tx,
                                  "SELECT player_id, username, username_key, password_hash, display_name, created_at "
                                  "FROM accounts WHERE username_key = $1",
                                  usernameKey));
    });
}

// Gives nullopt for an unknown id. The columns are those AccountFrom expects, in its order.
std::optional<AccountRecord> PostgresStorage::FindAccountById(const std::string& playerId) {
    return Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        return AccountFrom(db.Run(tx,
                                  "SELECT player_id, username, username_key, password_hash, display_name, created_at "
                                  "FROM accounts WHERE player_id = $1",
                                  playerId));
    });
}

// An unknown player changes no row and is not reported. Sessions stay valid; ending them is a
// separate call to DeleteOtherSessions.
void PostgresStorage::UpdatePasswordHash(const std::string& playerId, const std::string& passwordHash) {
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        db.Run(tx, "UPDATE accounts SET password_hash = $2 WHERE player_id = $1", playerId, passwordHash);
        tx.commit();
    });
}

// Sets the name without asking whether another player has it; UpdateDisplayNameIfFree is the one
// that checks. An unknown player is not reported.
void PostgresStorage::UpdateDisplayName(const std::string& playerId, const std::string& displayName) {
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        db.Run(tx, "UPDATE accounts SET display_name = $2 WHERE player_id = $1", playerId, displayName);
        tx.commit();
    });
}

bool PostgresStorage::UpdateDisplayNameIfFree(const std::string& playerId, const std::string& displayName) {
    return Use([&](PostgresConnection& db) {
        // Read committed matters here: each statement sees what was committed before it began, so
        // the UPDATE sees a name saved while this transaction waited for the lock. A repeatable
        // read would fix its view before the wait and miss that name.
        Write tx(db.raw());
        // Two players asking for one name at once, on any servers, take turns at this lock;
        // the second then sees the first one's name.
        db.Run(tx, "SELECT pg_advisory_xact_lock($1, hashtext($2))", k_DisplayNameLock, displayName);
        // The player's own row is left out of the search, so asking for the name they already have
        // succeeds.
        auto changed = db.Run(tx,
                              "UPDATE accounts SET display_name = $2 WHERE player_id = $1 AND NOT EXISTS "
                              "(SELECT 1 FROM accounts WHERE display_name = $2 AND player_id <> $1)",
                              playerId, displayName);
        // The advisory lock lasts until here, which keeps the next player asking for the name
        // waiting until this result can be seen.
        tx.commit();
        // False means the name is taken or the player does not exist; the two are not told apart.
        return changed.affected_rows() > 0;
    });
}

// ---- Sessions ----

void PostgresStorage::CreateSession(const SessionRecord& session) {
    // The player must have an account, as player_id references it; an unknown player or a repeated
    // token hash fails with a StorageError.
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        db.Run(tx, "INSERT INTO sessions(token_hash, player_id, created_at, expires_at) VALUES($1, $2, $3, $4)",
               session.tokenHash, session.playerId, session.createdAt, session.expiresAt);
        tx.commit();
    });
}

// A session past its time is still returned until DeleteExpiredSessions removes it. Its expiry
// comes along, and comparing it with the clock is up to the caller.
std::optional<SessionRecord> PostgresStorage::FindSession(const std::string& tokenHash) {
    return Use([&](PostgresConnection& db) -> std::optional<SessionRecord> {
        Single tx(db.raw());
        // Every player request asks this: the hash it was asked with is not sent back.
        auto rows = db.Run(tx, "SELECT player_id, created_at, expires_at FROM sessions WHERE token_hash = $1",
                           tokenHash);
        if (rows.empty()) return std::nullopt;
        return SessionRecord{tokenHash, Text(rows[0][0]), rows[0][1].as<std::int64_t>(),
                             rows[0][2].as<std::int64_t>()};
    });
}

// Deleting a session that is already gone is no error, so the call can be repeated.
void PostgresStorage::DeleteSession(const std::string& tokenHash) {
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        db.Run(tx, "DELETE FROM sessions WHERE token_hash = $1", tokenHash);
        tx.commit();
    });
}

// Ends the player's sessions except the one given. If that hash belongs to none of them, they all
// go.
void PostgresStorage::DeleteOtherSessions(const std::string& playerId, const std::string& keepTokenHash) {
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        db.Run(tx, "DELETE FROM sessions WHERE player_id = $1 AND token_hash <> $2", playerId, keepTokenHash);
        tx.commit();
    });
}

std::int64_t PostgresStorage::DeleteExpiredSessions(TimeMs now) {
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        // A session ends at its expiry and not after it: with expires_at 1000, a sweep at 1000
        // removes it and one at 999 does not.
        auto removed = db.Run(tx, "DELETE FROM sessions WHERE expires_at <= $1", now);
        tx.commit();
        return static_cast<std::int64_t>(removed.affected_rows());
    });
}

// ---- Cloud save ----

engine::Result<std::vector<CloudItemRecord>> PostgresStorage::SaveCloudItems(const std::string& playerId,
                                                                             const std::vector<CloudWrite>& items,
                                                                             TimeMs now,
                                                                             std::int64_t maxItemsPerPlayer) {
    // Saves the whole list or none of it. Both failures return before the commit, which drops
    // every write made so far, and the versions returned are those of rows that have been
    // committed.
    return Use([&](PostgresConnection& db) -> engine::Result<std::vector<CloudItemRecord>> {
        Write tx(db.raw());
        // The player's saves take turns, whichever servers they reach: the version check and
        // the item count below then see every save committed before this one.
        db.Run(tx, "SELECT 1 FROM accounts WHERE player_id = $1 FOR NO KEY UPDATE", playerId);
        for (const auto& item : items) {
            // A write without an expected version overwrites whatever is stored.
            if (!item.expectedVersion) continue;
            auto rows = db.Run(tx, "SELECT version FROM cloud_items WHERE player_id = $1 AND item_key = $2", playerId,
                               item.key);
            // A missing item counts as version 0, so a client that expects 0 is asking for the
            // item not to exist yet. The first save then makes it version 1.
            const std::int64_t stored = rows.empty() ? 0 : rows[0][0].as<std::int64_t>();
            // Every version is checked before the first write, so the checks see the state before
            // this call. If a key stored at version 3 appears twice, both times expecting 3, both
            // pass, and the writes make it 4 and then 5.
            if (stored != *item.expectedVersion) return engine::Failure(k_VersionConflict);
        }
        std::vector<CloudItemRecord> saved;
        saved.reserve(items.size());
        for (const auto& item : items) {
            // The database raises the version itself and returns it, so the number reported is the
            // one stored.
            auto rows = db.Run(tx,
                               "INSERT INTO cloud_items(player_id, item_key, value_json, version, modified_at) "
                               "VALUES($1, $2, $3, 1, $4) ON CONFLICT(player_id, item_key) DO UPDATE SET "
                               "value_json = excluded.value_json, version = cloud_items.version + 1, "
                               "modified_at = excluded.modified_at RETURNING version",
                               playerId, item.key, item.valueJson, now);
            // The value is left empty, since the caller has just sent it. The records follow the
            // order of `items`.
            saved.push_back(CloudItemRecord{item.key, std::string(), rows[0][0].as<std::int64_t>(), now});
        }
        // Counted after the writes, so only keys that are new add to it. With a limit of 100 and
        // 100 items stored, overwriting one still gives 100 and passes, while a new key gives 101
        // and undoes the whole save.
        auto count = db.Run(tx, "SELECT COUNT(*) FROM cloud_items WHERE player_id = $1", playerId);
        if (count[0][0].as<std::int64_t>() > maxItemsPerPlayer) return engine::Failure(k_TooManyItems);  // undone
        tx.commit();
        return saved;
    });
}

std::vector<CloudItemRecord> PostgresStorage::LoadCloudItems(const std::string& playerId,
                                                             const std::vector<std::string>& keys) {
    return Use([&](PostgresConnection& db) {
        Snapshot tx(db.raw());  // one consistent view of all keys
        std::vector<CloudItemRecord> found;
        // Keys that are not stored are left out, so the result can be shorter than `keys` and must
        // be matched by key and not by position. A key asked for twice comes back twice.
        for (const auto& key : keys) {
            auto rows = db.Run(tx,
                               "SELECT value_json, version, modified_at FROM cloud_items "
                               "WHERE player_id = $1 AND item_key = $2",
                               playerId, key);
            if (!rows.empty())
                found.push_back(CloudItemRecord{key, Text(rows[0][0]), rows[0][1].as<std::int64_t>(),
                                                rows[0][2].as<std::int64_t>()});
        }
        return found;
    });
}

// ---- Leaderboards ----

bool PostgresStorage::RollOverBoard(const std::string& boardId, TimeMs periodStart) {
    // Returns true only on the server whose call moved the entries, so work that belongs to a new
    // period can hang on the result and be done once.
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        // Doubles as the test for a new board and as a guarantee that the row exists, so that the
        // SELECT ... FOR UPDATE further down has something to lock.
        auto first = db.Run(tx, "INSERT INTO board_periods(board_id, period_start) VALUES($1, $2) "
                                "ON CONFLICT(board_id) DO NOTHING",
                            boardId, periodStart);
        if (first.affected_rows() == 1) {
            tx.commit();
            return false;  // first sight of the board: nothing to archive
        }
        // Every server sees Monday come; the first to lock the row rolls the board over, the
        // others then read the new start and leave it.
        auto rows = db.Run(tx, "SELECT period_start FROM board_periods WHERE board_id = $1 FOR UPDATE", boardId);
        // The insert above either added the row or met it, and no statement here deletes from
        // board_periods, so there is a first row to read.
        const TimeMs stored = rows[0][0].as<std::int64_t>();
        // Equal means another call has already rolled over. A later start is possible after
        // ResetBoard, which stores the moment of the reset: with 1500 stored, a call for 1000
        // changes nothing and a call for 2000 archives 1500 to 2000.
        if (stored >= periodStart) return false;
        // The archived period runs from the stored start to the new one. If no call came for
        // several periods, their entries are archived together as one long period.
        ArchiveLiveEntries(db, tx, boardId, stored, periodStart);
        db.Run(tx, "UPDATE board_periods SET period_start = $2 WHERE board_id = $1", boardId, periodStart);
        // The archive and the new start are committed together. Apart, a failure in between could
        // leave the entries archived under a period that still looks open.
        tx.commit();
        return true;
    });
}

// Archives the live entries at once, whatever the period, and returns how many there were. The
// board's next period starts at `now`.
std::int64_t PostgresStorage::ResetBoard(const std::string& boardId, TimeMs now) {
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        auto rows = db.Run(tx, "SELECT period_start FROM board_periods WHERE board_id = $1 FOR UPDATE", boardId);
        // A board without a stored period is archived as starting at 0. There is no row to lock in
        // that case, so the write below is an insert that turns into an update if the row has
        // appeared meanwhile.
        const TimeMs started = rows.empty() ? 0 : rows[0][0].as<std::int64_t>();
        const std::int64_t archived = ArchiveLiveEntries(db, tx, boardId, started, now);
        db.Run(tx, "INSERT INTO board_periods(board_id, period_start) VALUES($1, $2) "
                   "ON CONFLICT(board_id) DO UPDATE SET period_start = excluded.period_start",
               boardId, now);
        tx.commit();
        return archived;
    });
}

// Returns the player's entry as it stands after the post, which is not always the score posted:
// when the kept best was better, that is what comes back, with its rank in its tier.
LeaderboardEntryRecord PostgresStorage::SubmitScore(const ScoreSubmission& post) {
    // The lowest key ranks first on each board, so scores where higher is better are negated. A
    // score of 1000 then has key -1000 and bucket -443, and 2000 has key -2000 and bucket -487,
    // which places it ahead.
    const double rankKey = post.descending ? -post.score : post.score;
    Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        // One statement decides against the stored entry under its row lock, and commits by
        // itself with the bucket counts its trigger changes. A post that does not beat a kept
        // best leaves score, tier and time (so ties keep their order) and changes only the
        // contact details, which are the player's latest; one that would change nothing at
        // all (most posts: the same details, no new best) only locks the row, writing no new
        // row version, index entries or the WAL they take.
        try {
            // The condition in each CASE means that the kept best stands. With 900 stored on a
            // descending board (key -900), a post of 800 has key -800, which is not lower, so 900
            // stays; 950 has key -950 and replaces it. An equal score keeps the older entry. SET
            // expressions read the row as it was before the update, so their order does not
            // matter, but a new column belonging to the score needs the same CASE.
            db.Run(tx,
               "INSERT INTO leaderboard_entries AS e(board_id, player_id, tier, score, rank_key, updated_at, "
               "metadata_json, verification) VALUES($1, $2, $3, $4, $5, $6, $7, $9) "
               "ON CONFLICT(board_id, player_id) DO UPDATE SET "
               "tier = CASE WHEN $8::boolean AND excluded.rank_key >= e.rank_key THEN e.tier ELSE excluded.tier END, "
               "score = CASE WHEN $8::boolean AND excluded.rank_key >= e.rank_key THEN e.score ELSE excluded.score END, "
               "updated_at = CASE WHEN $8::boolean AND excluded.rank_key >= e.rank_key THEN e.updated_at "
               "ELSE excluded.updated_at END, "
               "rank_key = CASE WHEN $8::boolean AND excluded.rank_key >= e.rank_key THEN e.rank_key "
               "ELSE excluded.rank_key END, "
               "verification = CASE WHEN $8::boolean AND excluded.rank_key >= e.rank_key THEN e.verification "
               "ELSE excluded.verification END, "
               "metadata_json = excluded.metadata_json "
               "WHERE NOT ($8::boolean AND excluded.rank_key >= e.rank_key AND "
               "excluded.metadata_json = e.metadata_json)",
                   post.boardId, post.playerId, post.tier, post.score, rankKey, post.now, post.metadataJson,
                   post.keepBest, post.verification);
        } catch (const pqxx::broken_connection& e) {
            // The statement may have committed before the connection went: running it again
            // could put back a score a later post replaced, so the caller hears a failure.
            throw pqxx::in_doubt_error(e.what());
        }
    });
    // The rank is counted after the commit (a read, run again on a broken connection).
    auto entry = FindEntry(post.boardId, post.playerId);
    if (!entry) throw StorageError("score entry vanished");  // an operator's reset came in between
    // The read is an operation of its own, so the entry and its rank may already reflect posts
    // committed after this one.
    return *entry;
}

// Gives the entry with metadata and with its rank inside its own tier, or nullopt when the player
// is not on the board.
std::optional<LeaderboardEntryRecord> PostgresStorage::FindEntry(const std::string& boardId,
                                                                 const std::string& playerId) {
    return Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        return ReadEntry(db, tx, boardId, playerId);
    });
}

std::vector<LeaderboardEntryRecord> PostgresStorage::ListEntries(const std::string& boardId,
                                                                 const std::optional<std::string>& tier,
                                                                 std::int64_t offset, std::int64_t limit) {
    // Without a tier the page runs over the whole board, and its ranks then count entries of all
    // tiers, unlike FindEntry's. The two texts differ so that the tier query can be served in
    // order from the index on tier, and the other from the index on rank.
    return Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        // Metadata is not even read here: pages go to other players.
        auto rows = tier ? db.RunPlanned(tx,
                                  "SELECT e.player_id, a.display_name, e.tier, e.score, e.updated_at, e.verification "
                                  "FROM leaderboard_entries e JOIN accounts a ON a.player_id = e.player_id "
                                  "WHERE e.board_id = $1 AND e.tier = $4 "
                                  "ORDER BY e.rank_key, e.updated_at, e.player_id LIMIT $2 OFFSET $3",
                                  boardId, limit, offset, *tier)
                         : db.RunPlanned(tx,
                                  "SELECT e.player_id, a.display_name, e.tier, e.score, e.updated_at, e.verification "
                                  "FROM leaderboard_entries e JOIN accounts a ON a.player_id = e.player_id "
                                  "WHERE e.board_id = $1 "
                                  "ORDER BY e.rank_key, e.updated_at, e.player_id LIMIT $2 OFFSET $3",
                                  boardId, limit, offset);
        std::vector<LeaderboardEntryRecord> page;
        // A page past the end has no rows and is returned empty. The offset is walked by the
        // database, so far pages cost more than near ones.
        page.reserve(rows.size());
        // The rank is the offset plus the rows already added: with offset 20 the first row gets 20
        // and the third 22. This is right because the query sorts by the same three columns that
        // ReadEntry compares.
        for (const auto& row : rows)
            page.push_back(PageEntry(boardId, row, offset + static_cast<std::int64_t>(page.size())));
        return page;
    });
}

std::int64_t PostgresStorage::CountEntries(const std::string& boardId, const std::optional<std::string>& tier) {
    return Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        // Counts the entries themselves and not the bucket counts, over one tier or the whole
        // board.
        auto rows = tier ? db.RunPlanned(tx, "SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = $1 AND tier = $2",
                                  boardId, *tier)
                         : db.RunPlanned(tx, "SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = $1", boardId);
        return rows[0][0].as<std::int64_t>();
    });
}

// Gives the player's row with up to `around` neighbours on each side. Near an end of the board the
// window is shorter and is not filled up from the other side.
std::vector<LeaderboardEntryRecord> PostgresStorage::ListEntriesAround(const std::string& boardId,
                                                                       const std::optional<std::string>& tier,
                                                                       const std::string& playerId,
                                                                       std::int64_t around) {
    return Use([&](PostgresConnection& db) {
        // One view: the rank and the rows come from the same moment, so a post landing in
        // between cannot shift the player out of their own window.
        Snapshot tx(db.raw());
        std::vector<LeaderboardEntryRecord> rows;
        // With a tier given, a player whose entry is in another tier counts as absent.
        // NullableText makes the tier NULL when there is none, which switches the filter off.
        auto own = db.RunPlanned(tx,
                          "SELECT tier, rank_key, updated_at FROM leaderboard_entries "
                          "WHERE board_id = $1 AND player_id = $2 AND ($3::text IS NULL OR tier = $3)",
                          boardId, playerId, NullableText(tier));
        // Without an entry there is no place to centre the window on, so the result is empty.
        if (own.empty()) return rows;
        // This value goes back to the server and is compared with the stored key for equality, so
        // it must make the trip unchanged. Rounding it could lose the player's own row from the
        // second half of the window or shift the rank.
        const double rankKey = own[0][1].as<double>();
        const std::int64_t updatedAt = own[0][2].as<std::int64_t>();
        // Ranked as the pages rank: ties to the earlier update, then the player id. The whole
        // buckets ahead come from their counts, the rest of the player's own bucket from the index.
        auto ahead = db.RunPlanned(tx,
                            "SELECT (SELECT COALESCE(SUM(entries), 0) FROM leaderboard_bucket_counts WHERE board_id = $1 "
                            "AND ($2::text IS NULL OR tier = $2) "
                            "AND rank_bucket < tarnwick_rank_bucket($3::double precision))::BIGINT + "
                            "(SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = $1 "
                            "AND ($2::text IS NULL OR tier = $2) "
                            "AND rank_bucket = tarnwick_rank_bucket($3::double precision) AND "
                            "(rank_key, updated_at, player_id) < ($3::double precision, $4::bigint, $5::text))",
                            boardId, NullableText(tier), rankKey, updatedAt, playerId);
        // The number of entries strictly ahead, which is the player's own rank counted from 0.
        const std::int64_t rank = ahead[0][0].as<std::int64_t>();
        // The neighbours by their place next to the player's key, not by an offset that would
        // walk the index from the top.
        constexpr const char* k_Columns =
            "SELECT e.player_id, a.display_name, e.tier, e.score, e.updated_at, e.verification "
            "FROM leaderboard_entries e JOIN accounts a ON a.player_id = e.player_id "
            "WHERE e.board_id = $1 AND ($2::text IS NULL OR e.tier = $2) ";
        // Sorted backwards so that the LIMIT keeps the entries nearest to the player; in forward
        // order it would keep the top of the board.
        auto above = db.RunPlanned(tx,
                            std::string(k_Columns) +
                                "AND (e.rank_key, e.updated_at, e.player_id) < ($3::double precision, $4::bigint, $5::text) "
                                "ORDER BY e.rank_key DESC, e.updated_at DESC, e.player_id DESC LIMIT $6",
                            boardId, NullableText(tier), rankKey, updatedAt, playerId, around);
        // The comparison includes equality, so the first row here is the player's own, and one
        // more than `around` is asked for to leave room for it.
        auto below = db.RunPlanned(tx,
                            std::string(k_Columns) +
                                "AND (e.rank_key, e.updated_at, e.player_id) >= ($3::double precision, $4::bigint, $5::text) "
                                "ORDER BY e.rank_key, e.updated_at, e.player_id LIMIT $6",
                            boardId, NullableText(tier), rankKey, updatedAt, playerId, around + 1);
        // The rank of the window's first row. With rank 10 and three rows above, it is 7, and the
        // player's own row comes out as 10. With rank 1 and around 3 there is one row above, and
        // the window starts at 0.
        const std::int64_t firstRank = rank - static_cast<std::int64_t>(above.size());
        // Ranks come from the number of rows already added, so this must be called in board order
        // without skipping a row.
        auto add = [&](const pqxx::row& row) {
            rows.push_back(PageEntry(boardId, row, firstRank + static_cast<std::int64_t>(rows.size())));
        };
        // The rows above arrived nearest first; walking them backwards puts them in board order
        // before the player's own.
        for (auto row = above.rbegin(); row != above.rend(); ++row) add(*row);
        for (const auto& row : below) add(row);
        return rows;
    });
}

// ---- Score posts waiting for their replay ----

std::int64_t PostgresStorage::AddPendingScore(const PendingScoreRecord& pending) {
    // Only queues the post with its run log; the leaderboard entries are not touched. The id
    // returned is the one DeletePendingScore takes.
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        const ScoreSubmission& post = pending.submission;
        // The two flags are stored as 0 or 1 because their columns are SMALLINT, and
        // ListPendingScores turns them back into booleans.
        auto id = db.Run(tx,
                         "INSERT INTO pending_scores(board_id, player_id, tier, score, descending, keep_best, "
                         "metadata_json, created_at, run_log) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
                         post.boardId, post.playerId, post.tier, post.score, post.descending ? 1 : 0,
                         post.keepBest ? 1 : 0, post.metadataJson, post.now, pending.runLog);
        tx.commit();
        return id[0][0].as<std::int64_t>();
    });
}

// Gives the posts with the lowest ids first, up to `limit`. Listing neither locks nor removes
// them, so the same post is listed again until DeletePendingScore is called for it.
std::vector<PendingScoreRecord> PostgresStorage::ListPendingScores(std::int64_t limit) {
    return Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        auto rows = db.Run(tx,
                           "SELECT id, board_id, player_id, tier, score, descending, keep_best, metadata_json, "
                           "created_at, run_log FROM pending_scores ORDER BY id LIMIT $1",
                           limit);
        std::vector<PendingScoreRecord> pending;
        pending.reserve(rows.size());
        // The column numbers follow the SELECT list above; a column added there should go at the
        // end, or each number after it changes.
        for (const auto& row : rows) {
            PendingScoreRecord record;
            record.id = row[0].as<std::int64_t>();
            ScoreSubmission& post = record.submission;
            post.boardId = Text(row[1]);
            post.playerId = Text(row[2]);
            post.tier = Text(row[3]);
            post.score = row[4].as<double>();
            post.descending = row[5].as<int>() != 0;
            post.keepBest = row[6].as<int>() != 0;
            post.metadataJson = Text(row[7]);
            post.now = row[8].as<std::int64_t>();
            record.runLog = Text(row[9]);
            pending.push_back(std::move(record));
        }
        return pending;
    });
}

// An id that is no longer there is not an error, so a post may be deleted twice.
void PostgresStorage::DeletePendingScore(std::int64_t id) {
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        db.Run(tx, "DELETE FROM pending_scores WHERE id = $1", id);
        tx.commit();
    });
}

// ---- Documents ----

std::optional<std::string> PostgresStorage::LoadDocument(const std::string& name) {
    return Use([&](PostgresConnection& db) -> std::optional<std::string> {
        Single tx(db.raw());
        auto rows = db.Run(tx, "SELECT body FROM documents WHERE name = $1", name);
        // A missing document gives nullopt, while one stored with an empty body gives an empty
        // string.
        if (rows.empty()) return std::nullopt;
        return Text(rows[0][0]);
    });
}

// Replaces the whole body. There is no version check, so when two servers save one document the
// later write stays.
void PostgresStorage::SaveDocument(const std::string& name, const std::string& body, TimeMs now) {
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        db.Run(tx, "INSERT INTO documents(name, body, updated_at) VALUES($1, $2, $3) ON CONFLICT(name) DO UPDATE SET "
                   "body = excluded.body, updated_at = excluded.updated_at",
               name, body, now);
        tx.commit();
    });
}

// ---- Analytics ----

std::int64_t PostgresStorage::AppendAnalyticsEvents(const std::vector<AnalyticsEventRecord>& events) {
    // Added up outside the body, which only reads it, so a rerun after a rollback does not count
    // the batch twice.
    std::int64_t added = 0;
    // Has to measure an event as k_EventBytes does, in bytes of name and parameters: a name of 5
    // bytes with parameters of 2 adds 7. If the two differed, the stored size would drift away
    // from the table with each trim.
    for (const auto& event : events) added += static_cast<std::int64_t>(event.name.size() + event.paramsJson.size());
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        for (const auto& event : events) {
            db.Run(tx,
                   "INSERT INTO analytics_events(player_id, name, params_json, client_time, received_at) "
                   "VALUES($1, $2, $3, $4, $5)",
                   NullableText(event.playerId), event.name, event.paramsJson, event.clientTime, event.receivedAt);
        }
        // Every append on every server updates this one row and holds it until its commit, so it
        // comes after the inserts to keep that time short. The result is the total including this
        // batch; an empty batch adds 0 and reads the current size.
        auto size = db.Run(tx, "UPDATE analytics_size SET bytes = bytes + $1 WHERE id = 1 RETURNING bytes", added);
        tx.commit();
        return size[0][0].as<std::int64_t>();
    });
}

// Removes events that are too old, then the oldest ones while the table is too large, and returns
// how many went. A bound of 0 or less turns that part off.
std::int64_t PostgresStorage::TrimAnalyticsEvents(TimeMs receivedBefore, std::int64_t maxBytes) {
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        // One sweep at a time across the servers; appends wait for it only at its end.
        std::int64_t stored =
            db.Run(tx, "SELECT bytes FROM analytics_size WHERE id = 1 FOR UPDATE")[0][0].as<std::int64_t>();
        // Appends must update the row locked above before they can commit, so while the sweep runs
        // the events it sees are those that `stored` accounts for.
        std::int64_t removed = 0, freed = 0;
        // Both deletes return the size of each removed row in their only column, so the one helper
        // keeps the count and the bytes for both.
        auto count = [&](const pqxx::result& rows) {
            for (const auto& row : rows) {
                ++removed;
                freed += row[0].as<std::int64_t>();
            }
        };
        if (receivedBefore > 0)
            count(db.Run(tx, "DELETE FROM analytics_events WHERE received_at < $1 RETURNING " + std::string(k_EventBytes),
                         receivedBefore));
        // With a bound of 1000, 1200 stored and 100 just freed, 1100 is still too much, and 1100 -
        // 900 = 200 bytes must go. Trimming to 90% leaves room, so that the next few appends do
        // not call for another sweep.
        if (maxBytes > 0 && stored - freed > maxBytes) {
            // Oldest first (ids grow as events arrive), until the table is back at 90%.
            const std::int64_t toFree = stored - freed - maxBytes / 10 * 9;
            // The running sum finds the first id at which enough bytes are covered, and that row
            // goes too. With events of 90 bytes and 200 to free, the sums are 90, 180 and 270, so
            // three events are deleted. If the sum never gets that far, the highest id is taken
            // and the table is emptied.
            count(db.Run(tx,
                         "DELETE FROM analytics_events WHERE id <= COALESCE((SELECT id FROM (SELECT id, SUM(" +
                             std::string(k_EventBytes) +
                             ") OVER (ORDER BY id) AS running FROM analytics_events) s WHERE running >= $1 "
                             "ORDER BY id LIMIT 1), (SELECT MAX(id) FROM analytics_events)) RETURNING " +
                             std::string(k_EventBytes),
                         toFree));
        }
        // Lowered by what was really deleted, in the transaction that deleted it, so the size and
        // the events change together.
        db.Run(tx, "UPDATE analytics_size SET bytes = bytes - $1 WHERE id = 1", freed);
        tx.commit();
        return removed;
    });
}

// Reads the total that appends and trims maintain, so it costs one row whatever the number of
// events.
std::int64_t PostgresStorage::AnalyticsBytes() {
    return Use([&](PostgresConnection& db) {
        Single tx(db.raw());
        return db.Run(tx, "SELECT bytes FROM analytics_size WHERE id = 1")[0][0].as<std::int64_t>();
    });
}

// ---- Push messages ----

bool PostgresStorage::AddPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now,
                                    TimeMs idleBefore, std::int64_t maxDevices) {
    // Registers a device if there is room and returns false if there is not. The lock below makes
    // other writers of push_devices wait until the commit, while plain reads go on. A token hash
    // that is already registered fails with a StorageError.
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        // Servers adding devices at once take turns here, so that together they keep the bound.
        tx.exec("LOCK TABLE push_devices IN SHARE ROW EXCLUSIVE MODE");
        // The messages go first because they reference their device; deleting a device that still
        // had some would be refused.
        db.Run(tx, "DELETE FROM push_messages WHERE token_hash IN (SELECT token_hash FROM push_devices WHERE seen_at < $1)",
               idleBefore);
        db.Run(tx, "DELETE FROM push_devices WHERE seen_at < $1", idleBefore);
        // Counted after the idle devices are gone and before the new one is added: with a bound of
        // 100, the hundredth device is accepted and the next is turned away. The bound covers all
        // players together.
        if (db.Run(tx, "SELECT COUNT(*) FROM push_devices")[0][0].as<std::int64_t>() >= maxDevices) {
            tx.commit();  // the idle ones stay gone
            return false;
        }
        db.Run(tx, "INSERT INTO push_devices(token_hash, player_id, seen_at) VALUES($1, $2, $3)", tokenHash, playerId,
               now);
        tx.commit();
        return true;
    });
}

// Ties a registered device to a player and marks it as seen. It does not create the device: false
// means the token hash is unknown and has to go through AddPushDevice first.
bool PostgresStorage::BindPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now) {
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        auto changed = db.Run(tx, "UPDATE push_devices SET player_id = $2, seen_at = $3 WHERE token_hash = $1",
                              tokenHash, playerId, now);
        tx.commit();
        return changed.affected_rows() > 0;
    });
}

// Puts one copy of the message in the queue of each device addressed, then cuts those queues to
// their newest `maxQueued`. With a bound of 20 and 21 messages waiting, the oldest is numbered 21
// and is deleted. Both steps share a transaction, so no poll sees a queue past the bound.
std::int64_t PostgresStorage::QueuePushMessage(const std::string& playerId, const std::string& message,
                                               std::int64_t maxQueued) {
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        auto added = db.Run(tx,
                            "INSERT INTO push_messages(token_hash, body) SELECT token_hash, $2::text FROM push_devices "
                            "WHERE $1::text = '' OR player_id = $1",
                            playerId, message);
        // Only the devices just reached can have grown past the bound.
        db.Run(tx,
               "DELETE FROM push_messages WHERE id IN (SELECT id FROM (SELECT m.id, ROW_NUMBER() OVER "
               "(PARTITION BY m.token_hash ORDER BY m.id DESC) AS newer FROM push_messages m JOIN push_devices d "
               "ON d.token_hash = m.token_hash WHERE $1::text = '' OR d.player_id = $1) AS ranked WHERE newer > $2::bigint)",
               playerId, maxQueued);
        tx.commit();
        // The number of devices reached. It is 0 for a player without a device, and the message is
        // then not kept for later.
        return static_cast<std::int64_t>(added.affected_rows());
    });
}

// An unknown device gives nullopt, so that the client can be told to register again; a known one
// with nothing waiting gives an empty list.
std::optional<std::vector<std::string>> PostgresStorage::TakePushMessages(const std::string& tokenHash, TimeMs now) {
    return Use([&](PostgresConnection& db) -> std::optional<std::vector<std::string>> {
        bool stale = false;
        {
            // Polls mostly find nothing: look first, and write only when there is something to do.
            Single tx(db.raw());
            auto row = db.Run(tx,
                              "SELECT seen_at, EXISTS(SELECT 1 FROM push_messages WHERE token_hash = $1) FROM "
                              "push_devices WHERE token_hash = $1",
                              tokenHash);
            if (row.empty()) return std::nullopt;
            // The time is renewed only once it is older than k_PushSeenStep, to save a write on
            // most polls. With a step of 60 and now at 1000, a device seen at 939 is renewed and
            // one seen at 940 is not. The stored time can therefore trail the last poll by about a
            // step, which the idle limit given to AddPushDevice has to allow for.
            stale = row[0][0].as<std::int64_t>() < now - k_PushSeenStep;
            if (!stale && !row[0][1].as<bool>()) return std::vector<std::string>();
        }
        Write tx(db.raw());
        if (stale) db.Run(tx, "UPDATE push_devices SET seen_at = $2 WHERE token_hash = $1", tokenHash, now);
        // A poll of the same device at another server deletes the rows it took first; these
        // are the ones left, so each message goes out once.
        auto rows = db.Run(tx, "DELETE FROM push_messages WHERE token_hash = $1 RETURNING id, body", tokenHash);
        // From here on the rows are gone and `rows` holds the only copy of the messages, so they
        // are handed over only after the commit has succeeded.
        tx.commit();
        std::vector<std::pair<std::int64_t, std::string>> taken;
        taken.reserve(rows.size());
        for (const auto& row : rows) taken.emplace_back(row[0].as<std::int64_t>(), Text(row[1]));
        // The pairs are compared by id first, and ids are unique, so the messages come out in the
        // order they were queued.
        std::sort(taken.begin(), taken.end());  // RETURNING promises no order
        std::vector<std::string> messages;
        messages.reserve(taken.size());
        for (auto& [id, body] : taken) messages.push_back(std::move(body));
        return messages;
    });
}

// ---- Shared limits ----

void PostgresStorage::ChangeLimit(const std::string& limit, const std::string& key, const LimitChange& change) {
    // Reads a limit, lets `change` decide its new state and stores that, all under the row's lock,
    // so that servers counting against one key do not overwrite each other.
    Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        // Insert-or-nothing first: two servers meeting a new key at once then lock one row.
        db.Run(tx, "INSERT INTO shared_limits(limit_name, limit_key) VALUES($1, $2) ON CONFLICT DO NOTHING", limit, key);
        auto rows = db.Run(tx,
                           "SELECT value, updated_at, until FROM shared_limits WHERE limit_name = $1 AND limit_key = $2 "
                           "FOR UPDATE",
                           limit, key);
        std::optional<LimitRecord> stored;
        // A NULL value marks the row just inserted to be locked, so `change` is given nullopt, as
        // for a key without a record.
        if (!rows.empty() && !rows[0][0].is_null())
            stored = LimitRecord{rows[0][0].as<double>(), rows[0][1].as<std::int64_t>(), rows[0][2].as<std::int64_t>()};
        // Runs with the row locked and a connection borrowed, so it should be quick and must not
        // call the storage. After a rollback it is called again with a newly read record, so it
        // should compute its answer from the argument and keep no count of its own.
        auto changed = change(stored);
        // An empty answer means that nothing is worth remembering, and the row is removed; this
        // also clears the placeholder of a key met for the first time.
        if (changed)
            db.Run(tx, "UPDATE shared_limits SET value = $3, updated_at = $4, until = $5 "
                       "WHERE limit_name = $1 AND limit_key = $2",
                   limit, key, changed->value, changed->updatedAt, changed->until);
        else
            db.Run(tx, "DELETE FROM shared_limits WHERE limit_name = $1 AND limit_key = $2", limit, key);
        tx.commit();
    });
}

// Clears one limit's records that were last changed before the given time. A row without a time
// yet does not match, as a comparison with NULL is not true.
std::int64_t PostgresStorage::DeleteIdleLimits(const std::string& limit, TimeMs before) {
    return Use([&](PostgresConnection& db) {
        Write tx(db.raw());
        auto removed = db.Run(tx, "DELETE FROM shared_limits WHERE limit_name = $1 AND updated_at < $2", limit, before);
        tx.commit();
        return static_cast<std::int64_t>(removed.affected_rows());
    });
}

// ---- Counts ----

Storage::Counts PostgresStorage::ReadCounts(const std::vector<std::string>& boardIds) {
    // Each number comes from the same snapshot, so the events by name add up to the total even
    // while servers keep writing.
    return Use([&](PostgresConnection& db) {
        Snapshot tx(db.raw());
        // For queries that give one row with one column, as COUNT(*) without GROUP BY does even on
        // an empty table.
        auto single = [&](const std::string& sql) { return db.Run(tx, sql)[0][0].as<std::int64_t>(); };
        Counts counts;
        counts.accounts = single("SELECT COUNT(*) FROM accounts");
        counts.sessions = single("SELECT COUNT(*) FROM sessions");
        counts.cloudItems = single("SELECT COUNT(*) FROM cloud_items");
        counts.analyticsEvents = single("SELECT COUNT(*) FROM analytics_events");
        // Names without any stored event do not appear in the map.
        for (const auto& row : db.Run(tx, "SELECT name, COUNT(*) FROM analytics_events GROUP BY name"))
            counts.analyticsByName[Text(row[0])] = row[1].as<std::int64_t>();
        // A board unknown to the database still gets its place in the result with zero entries, so
        // the list matches `boardIds` in length and order. The archived count covers all its past
        // periods.
        for (const auto& boardId : boardIds) {
            BoardCounts board{boardId};
            board.liveEntries =
                db.Run(tx, "SELECT COUNT(*) FROM leaderboard_entries WHERE board_id = $1", boardId)[0][0].as<std::int64_t>();
            board.archivedEntries =
                db.Run(tx, "SELECT COUNT(*) FROM leaderboard_archive WHERE board_id = $1", boardId)[0][0].as<std::int64_t>();
            auto period = db.Run(tx, "SELECT period_start FROM board_periods WHERE board_id = $1", boardId);
            // A board without a stored period keeps the default periodStart.
            if (!period.empty()) board.periodStart = period[0][0].as<std::int64_t>();
            counts.boards.push_back(std::move(board));
        }
        return counts;
    });
}

}  // namespace server
