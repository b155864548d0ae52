#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/storage/GroupCommit.h"
#include "server/storage/SqliteConnection.h"
#include "server/storage/Storage.h"

namespace server {

// The embedded default: one SQLite file in WAL mode. Readers run side by side on their own
// connections; writers take turns (one writer lock in the process, SQLite's own lock
// against other processes). Every query is a prepared statement with bound values. The
// frequent small writes go through a group commit: one transaction and one sync for those
// that arrive together.
class SqliteStorage : public Storage {
public:
    // `fullSync` also makes every commit survive a power cut, not only a crash of the
    // process. `connections` bounds the requests that use the database at once.
    SqliteStorage(const std::filesystem::path& file, bool fullSync, unsigned connections);
    ~SqliteStorage() override;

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
    std::int64_t AnalyticsBytes() override { return m_AnalyticsBytes; }

    bool AddPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now, TimeMs idleBefore,
                       std::int64_t maxDevices) override;
    bool BindPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now) override;
    std::int64_t QueuePushMessage(const std::string& playerId, const std::string& message,
                                  std::int64_t maxQueued) override;
    std::optional<std::vector<std::string>> TakePushMessages(const std::string& tokenHash, TimeMs now) override;

    // Score posts, cloud saves and analytics batches that arrive together share a commit.
    const GroupCommit& groupCommit() const { return m_Group; }

    Counts ReadCounts(const std::vector<std::string>& boardIds) override;

private:
    class Lease;
    Lease Acquire();
    void Release(std::unique_ptr<SqliteConnection> connection);
    void CreateSchema(SqliteConnection& connection);
    std::optional<LeaderboardEntryRecord> FindEntry(SqliteConnection& connection, const std::string& boardId,
                                                    const std::string& playerId);
    void ArchiveLiveEntries(SqliteConnection& connection, const std::string& boardId, TimeMs periodEnd);

    std::filesystem::path m_File;
    bool m_FullSync;
    std::mutex m_PoolMutex;
    std::condition_variable m_PoolSignal;
    std::vector<std::unique_ptr<SqliteConnection>> m_Idle;
    unsigned m_Open = 0;
    unsigned m_MaxConnections;
    std::mutex m_WriteMutex;  // one writer at a time inside this process
    GroupCommit m_Group;
    std::atomic<std::int64_t> m_AnalyticsBytes{0};
};

}  // namespace server
