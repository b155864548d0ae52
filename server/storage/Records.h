#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// Times are milliseconds since the Unix epoch, UTC.
using TimeMs = std::int64_t;

struct AccountRecord {
    std::string playerId;
    std::string username;     // as the player typed it at sign-up
    std::string usernameKey;  // lower-case form: usernames are unique regardless of case
    std::string passwordHash; // Argon2id string in the libsodium format
    std::string displayName;
    TimeMs createdAt = 0;
};

struct SessionRecord {
    std::string tokenHash;  // never the token itself
    std::string playerId;
    TimeMs createdAt = 0;
    TimeMs expiresAt = 0;
};

struct CloudItemRecord {
    std::string key;
    std::string valueJson;  // the JSON value exactly as the player sent it
    std::int64_t version = 0;
    TimeMs modifiedAt = 0;
};

// One key of a cloud save as the player sends it.
struct CloudWrite {
    std::string key;
    std::string valueJson;
    // The version the player read: the write happens only while it is still the stored one
    // (0: nothing is stored). None: the write happens whatever is stored.
    std::optional<std::int64_t> expectedVersion = std::nullopt;
};

struct LeaderboardEntryRecord {
    std::string boardId;
    std::string playerId;
    std::string playerName;
    std::string tier;
    double score = 0;
    TimeMs updatedAt = 0;
    std::string metadataJson;  // a JSON object of strings; "{}" when none was sent
    std::int64_t rank = 0;     // 0 is the best
    std::string verification;  // "verified", "unverified", or empty on boards that verify nothing
};

// What a score post asks for; the storage decides what is kept.
struct ScoreSubmission {
    std::string boardId;
    std::string playerId;
    std::string tier;
    double score = 0;
    bool descending = true;  // higher is better
    bool keepBest = true;    // false: the latest post replaces the entry
    std::string metadataJson;
    TimeMs now = 0;
    std::string verification;  // the mark the entry gets when this post becomes its score
};

// A score post that waits for the replay of its run log before it may reach the board.
struct PendingScoreRecord {
    std::int64_t id = 0;  // given by the storage
    ScoreSubmission submission;
    std::string runLog;  // the log as the player sent it (base64)
};

struct AnalyticsEventRecord {
    std::optional<std::string> playerId;  // events sent before sign-in carry none
    std::string name;
    std::string paramsJson;
    TimeMs clientTime = 0;
    TimeMs receivedAt = 0;
};

// The state of one key of a limit every server shares (a rate limit's bucket, a username's
// sign-in failures); what the fields mean is the limit's own.
struct LimitRecord {
    double value = 0;
    TimeMs updatedAt = 0;
    TimeMs until = 0;
};

struct BoardCounts {
    std::string boardId;
    std::int64_t liveEntries = 0;
    std::int64_t archivedEntries = 0;
    TimeMs periodStart = 0;
};

}  // namespace server
