#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/storage/PostgresConnection.h"
#include "server/storage/Storage.h"

namespace server {

// Storage for several servers on one PostgreSQL. Every query is a prepared statement with
// bound values; a pool of connections serves the requests that use the database at once.
// Each operation runs in one transaction at the isolation it needs: single statements at
// read committed, reads of several statements at repeatable read (one snapshot), and the
// read-then-write operations under a row or advisory lock, so that servers running the
// same operation at once take turns instead of both acting on what they read (a weekly
// roll-over archives once, two saves of one player check their versions in turn).
// PostgreSQL commits concurrent transactions with shared WAL flushes by itself, so there
// is no group commit of our own here.
class PostgresStorage : public Storage {
public:
    // `url` is a libpq URI (postgresql://user@host:port/database?options). Applies the
    // schema migrations that are missing, under an advisory lock so that servers starting
    // together apply each once. Throws StorageError when the database cannot be reached.
    PostgresStorage(const std::string& url, unsigned connections);
    ~PostgresStorage() override;

    engine::Result<void> CreateAccount(const AccountRecord& account) override;
    std::optional<AccountRecord> FindAccountByUsername(const std::string& usernameKey) override;
    std::optional<AccountRecord> FindAccountById(const std::string& playerId) override;
    void UpdatePasswordHash(const std::string& playerId, const std::string& passwordHash) override;
    void UpdateDisplayName(const std::string& playerId, const std::string& displayName) override;
    bool UpdateDisplayNameIfFree(const std::string& playerId, const std::string& displayName) override;

    void CreateSession(const SessionRecord& session) override;
    std::optional<SessionRecord> FindSession(const std::string& tokenHash) override;
    void DeleteSession(const std::string& tokenHash) override;
    void DeleteOtherSessions(const std::string& playerId, const std::string& keepTokenHash) override;
    std::int64_t DeleteExpiredSessions(TimeMs now) override;

    engine::Result<std::vector<CloudItemRecord>> SaveCloudItems(const std::string& playerId,
                                                                const std::vector<CloudWrite>& items, TimeMs now,
                                                                std::int64_t maxItemsPerPlayer) override;
    std::vector<CloudItemRecord> LoadCloudItems(const std::string& playerId,
                                                const std::vector<std::string>& keys) override;

    bool RollOverBoard(const std::string& boardId, TimeMs periodStart) override;
    std::int64_t ResetBoard(const std::string& boardId, TimeMs now) override;
    LeaderboardEntryRecord SubmitScore(const ScoreSubmission& submission) override;
    std::optional<LeaderboardEntryRecord> FindEntry(const std::string& boardId, const std::string& playerId) override;
    std::vector<LeaderboardEntryRecord> ListEntries(const std::string& boardId, const std::optional<std::string>& tier,
                                                    std::int64_t offset, std::int64_t limit) override;
    std::int64_t CountEntries(const std::string& boardId, const std::optional<std::string>& tier) override;
    std::vector<LeaderboardEntryRecord> ListEntriesAround(const std::string& boardId,
                                                          const std::optional<std::string>& tier,
                                                          const std::string& playerId, std::int64_t around) override;

    std::int64_t AddPendingScore(const PendingScoreRecord& pending) override;
    std::vector<PendingScoreRecord> ListPendingScores(std::int64_t limit) override;
    void DeletePendingScore(std::int64_t id) override;

    std::optional<std::string> LoadDocument(const std::string& name) override;
    void SaveDocument(const std::string& name, const std::string& body, TimeMs now) override;

    std::int64_t AppendAnalyticsEvents(const std::vector<AnalyticsEventRecord>& events) override;
    std::int64_t TrimAnalyticsEvents(TimeMs receivedBefore, std::int64_t maxBytes) override;
    std::int64_t AnalyticsBytes() override;

    bool AddPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now, TimeMs idleBefore,
                       std::int64_t maxDevices) override;
    bool BindPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now) override;
    std::int64_t QueuePushMessage(const std::string& playerId, const std::string& message,
                                  std::int64_t maxQueued) override;
    std::optional<std::vector<std::string>> TakePushMessages(const std::string& tokenHash, TimeMs now) override;

    bool isShared() const override { return true; }
    void ObserveTimings(TimingObserver observer) override { m_Timings = std::move(observer); }
    unsigned openConnections() const override;
    unsigned idleConnections() const override;
    void ChangeLimit(const std::string& limit, const std::string& key, const LimitChange& change) override;
    std::int64_t DeleteIdleLimits(const std::string& limit, TimeMs before) override;

    Counts ReadCounts(const std::vector<std::string>& boardIds) override;

    // The newest schema version this build knows; the database holds it after start-up.
    static int LatestSchemaVersion();
    int SchemaVersion();

private:
    class Lease;
    Lease Acquire();
    void Release(std::unique_ptr<PostgresConnection> connection);
    // Runs `body` on a pooled connection, turning the database's failures into StorageError;
    // a transaction PostgreSQL rolled back for a deadlock or a serialization failure changed
    // nothing and is run again.
    template <class Body>
    auto Use(Body&& body);
    void Migrate();

    std::string m_Url;
    TimingObserver m_Timings;
    mutable std::mutex m_PoolMutex;
    std::condition_variable m_PoolSignal;
    std::vector<std::unique_ptr<PostgresConnection>> m_Idle;
    unsigned m_Open = 0;
    unsigned m_MaxConnections;
};

}  // namespace server
