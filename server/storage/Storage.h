#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Result.h"
#include "server/storage/Records.h"

namespace server {

// The storage failed (disk full, database locked too long, corrupt file). The API answers
// such failures with a 5xx; nothing the client sent can cause one.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Everything the service keeps. Each operation is one transaction: it happens whole or not
// at all, and once it returns, it survives a crash of the process. The interface speaks in
// records, not in SQL, so that another database can stand behind it.
//
// Every operation reports in the same three ways:
//   - a failure of the database itself throws StorageError, and nothing was changed;
//   - an outcome the request can cause and the caller answers (a username that is taken, too
//     many items) is a failed engine::Result, with nothing changed;
//   - a record that is not there is an empty std::optional (or a shorter list): not a failure.
class Storage {
public:
    virtual ~Storage() = default;

    // Accounts
    // Fails with k_UsernameTaken when the username (case-insensitively) is taken already.
    virtual engine::Result<void> CreateAccount(const AccountRecord& account) = 0;
    virtual std::optional<AccountRecord> FindAccountByUsername(const std::string& usernameKey) = 0;
    virtual std::optional<AccountRecord> FindAccountById(const std::string& playerId) = 0;
    virtual void UpdatePasswordHash(const std::string& playerId, const std::string& passwordHash) = 0;
    virtual void UpdateDisplayName(const std::string& playerId, const std::string& displayName) = 0;
    // Sets the display name unless another player holds it; false when one does.
    virtual bool UpdateDisplayNameIfFree(const std::string& playerId, const std::string& displayName) = 0;

    // Sessions
    virtual void CreateSession(const SessionRecord& session) = 0;
    virtual std::optional<SessionRecord> FindSession(const std::string& tokenHash) = 0;
    virtual void DeleteSession(const std::string& tokenHash) = 0;
    // Ends every session of the player but the one named (after a password change).
    virtual void DeleteOtherSessions(const std::string& playerId, const std::string& keepTokenHash) = 0;
    virtual std::int64_t DeleteExpiredSessions(TimeMs now) = 0;

    // Cloud save
    // Writes all items or none; each written item's version goes up by one. Fails, writing
    // none, with k_VersionConflict when an item's expected version is not the stored one,
    // and with k_TooManyItems when the player would hold more than `maxItemsPerPlayer`.
    virtual engine::Result<std::vector<CloudItemRecord>> SaveCloudItems(const std::string& playerId,
                                                                        const std::vector<CloudWrite>& items,
                                                                        TimeMs now,
                                                                        std::int64_t maxItemsPerPlayer) = 0;
    // Keys without a stored item are missing from the answer.
    virtual std::vector<CloudItemRecord> LoadCloudItems(const std::string& playerId,
                                                        const std::vector<std::string>& keys) = 0;

    // Leaderboards
    // Starts a new period when `periodStart` is later than the stored one: the live entries
    // move to the archive under the period that ended. True when it did (not a failure when
    // it did not: the period had not ended).
    virtual bool RollOverBoard(const std::string& boardId, TimeMs periodStart) = 0;
    // Archives and empties the board at once (an operator's reset); the new period starts now.
    virtual std::int64_t ResetBoard(const std::string& boardId, TimeMs now) = 0;
    // Applies a score post and returns the player's entry with its rank afterwards.
    virtual LeaderboardEntryRecord SubmitScore(const ScoreSubmission& submission) = 0;
    virtual std::optional<LeaderboardEntryRecord> FindEntry(const std::string& boardId,
                                                            const std::string& playerId) = 0;
    // Best first (in the board's order, fixed by its first post); ties go to the earlier
    // update. Without a tier the ranks span the whole board.
    virtual std::vector<LeaderboardEntryRecord> ListEntries(const std::string& boardId,
                                                            const std::optional<std::string>& tier,
                                                            std::int64_t offset, std::int64_t limit) = 0;
    virtual std::int64_t CountEntries(const std::string& boardId, const std::optional<std::string>& tier) = 0;
    // The player's entry with up to `around` entries above and below it, best first, ranked as
    // ListEntries ranks them, all read at one moment; empty when the player has no entry there
    // (on the board, or in the tier when one is named).
    virtual std::vector<LeaderboardEntryRecord> ListEntriesAround(const std::string& boardId,
                                                                  const std::optional<std::string>& tier,
                                                                  const std::string& playerId,
                                                                  std::int64_t around) = 0;

    // Score posts waiting for their replay, kept so that a restart verifies them still.
    // Returns the post's id.
    virtual std::int64_t AddPendingScore(const PendingScoreRecord& pending) = 0;
    // The oldest `limit` of them, oldest first.
    virtual std::vector<PendingScoreRecord> ListPendingScores(std::int64_t limit) = 0;
    virtual void DeletePendingScore(std::int64_t id) = 0;

    // Documents served as they are (the remote permission document)
    virtual std::optional<std::string> LoadDocument(const std::string& name) = 0;
    virtual void SaveDocument(const std::string& name, const std::string& body, TimeMs now) = 0;

    // Analytics. Sizes are the bytes of the events' names and params.
    // Returns the size of all stored events afterwards.
    virtual std::int64_t AppendAnalyticsEvents(const std::vector<AnalyticsEventRecord>& events) = 0;
    // Removes the events received before `receivedBefore` (0: none by age), then, while the
    // stored events are larger than `maxBytes` (0: no bound), the oldest ones until they take
    // 90% of it. Returns the number removed.
    virtual std::int64_t TrimAnalyticsEvents(TimeMs receivedBefore, std::int64_t maxBytes) = 0;
    virtual std::int64_t AnalyticsBytes() = 0;

    // Push devices (by their token's hash) and the messages (JSON text) queued for each, kept
    // here so that whichever server a device polls delivers what any server was given.
    // A device's seen time moves on at most once a step, so that polls seldom write.
    static constexpr TimeMs k_PushSeenStep = 60 * 60 * 1000;
    // Removes the devices not seen since `idleBefore` with their messages, then adds one bound
    // to the player (may be empty), seen `now`; false when `maxDevices` are there still.
    virtual bool AddPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now,
                               TimeMs idleBefore, std::int64_t maxDevices) = 0;
    // Binds a known device to the player anew, seen `now`; false when the device is unknown.
    virtual bool BindPushDevice(const std::string& tokenHash, const std::string& playerId, TimeMs now) = 0;
    // Queues the message for every device of the player, or of everyone when playerId is
    // empty, keeping the newest `maxQueued` of each device. Returns the devices reached.
    virtual std::int64_t QueuePushMessage(const std::string& playerId, const std::string& message,
                                          std::int64_t maxQueued) = 0;
    // Takes the device's queued messages, oldest first, and marks it seen `now` (to a step);
    // nothing when the device is unknown. Each message is taken once, even by polls of the
    // device at two servers at once.
    virtual std::optional<std::vector<std::string>> TakePushMessages(const std::string& tokenHash, TimeMs now) = 0;

    // Limits kept for every server on the database at once
    // True when several servers may use this storage at the same time (PostgreSQL): then
    // the rate limits live here, not in each server's memory.
    virtual bool isShared() const { return false; }
    // Replaces the record of `key` in the limit `limit` by what `change` makes of the stored
    // one (none: no record), in one transaction under the record's lock, so that servers
    // changing one key at once take turns; `change` returning none removes the record. It
    // may run more than once (a retried transaction); only its last run counts.
    using LimitChange = std::function<std::optional<LimitRecord>(const std::optional<LimitRecord>& stored)>;
    // A storage that is not shared keeps no limits: its one server holds them in memory.
    virtual void ChangeLimit(const std::string& /*limit*/, const std::string& /*key*/, const LimitChange& /*change*/) {
        throw StorageError("this storage keeps no limits");
    }
    // Removes the records of `limit` not changed since `before`, which mean nothing any more.
    virtual std::int64_t DeleteIdleLimits(const std::string& /*limit*/, TimeMs /*before*/) { return 0; }

    // Timings for the operators' metrics: `observer` is told how long each phase took
    // ("connection": waiting for a pooled connection, "operation": the transaction).
    using TimingObserver = std::function<void(std::string_view phase, std::chrono::nanoseconds took)>;
    virtual void ObserveTimings(TimingObserver /*observer*/) {}
    // Connections open and idle in the pool, for the metrics; 0 when there is no pool.
    virtual unsigned openConnections() const { return 0; }
    virtual unsigned idleConnections() const { return 0; }

    // Operators' figures
    struct Counts {
        std::int64_t accounts = 0;
        std::int64_t sessions = 0;
        std::int64_t cloudItems = 0;
        std::int64_t analyticsEvents = 0;
        std::map<std::string, std::int64_t> analyticsByName;
        std::vector<BoardCounts> boards;
    };
    virtual Counts ReadCounts(const std::vector<std::string>& boardIds) = 0;

    // The messages of the expected failures above.
    static constexpr const char* k_UsernameTaken = "username taken";
    static constexpr const char* k_TooManyItems = "too many stored items";
    static constexpr const char* k_VersionConflict = "stored version differs";
};

}  // namespace server
