#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "server/BoardConfig.h"
#include "server/api/ApiContext.h"
#include "server/http/WorkerPool.h"
#include "server/verify/IRunVerifier.h"

namespace server {

// Replays the run logs of score posts on a pool of its own and puts each post on its board
// only when the replay agrees with it (or, for what cannot be replayed, as the board says).
// A post is stored as waiting before it is queued, so a restart verifies it still; post
// requests never wait for a replay. A post whose replay disagrees is dropped and logged with
// the player and the difference.
class ScoreVerifier {
public:
    // `beforeApply` runs before a verified post reaches its board (the board's period).
    ScoreVerifier(ApiContext context, IRunVerifier& verifier, unsigned workers,
                  std::function<void(const BoardConfig&)> beforeApply = {});
    ~ScoreVerifier();
    ScoreVerifier(const ScoreVerifier&) = delete;
    ScoreVerifier& operator=(const ScoreVerifier&) = delete;

    // A run log as posts carry it (base64) in bytes; nothing when it is not base64.
    static std::optional<std::string> DecodeLog(const std::string& text);
    // The run log's bytes as a post carries them.
    static std::string EncodeLog(const std::string& bytes);

    // Queues the posts a previous run of the server left waiting.
    void Resume();
    // Stores the post as waiting and queues its replay; returns at once.
    void Submit(PendingScoreRecord pending);
    // Replays queued but not started stay waiting in storage for the next start.
    void Stop();

    struct Counts {
        std::int64_t verified = 0;    // on the board, marked verified
        std::int64_t unverified = 0;  // on the board, marked unverified (another version's log)
        std::int64_t rejected = 0;    // kept off the board: disagreed, refused or too slow
        std::int64_t failed = 0;      // the verifier did not work; still waiting
    };
    Counts counts() const;
    // Until nothing is queued or replaying; false at the timeout.
    bool WaitIdle(std::chrono::milliseconds timeout);

private:
    void Queue(PendingScoreRecord pending);
    void Verify(const PendingScoreRecord& pending);
    void Apply(const PendingScoreRecord& pending, const char* mark);
    void Reject(const PendingScoreRecord& pending, const std::string& why);

    ApiContext m_Context;
    IRunVerifier& m_Verifier;
    std::function<void(const BoardConfig&)> m_BeforeApply;
    WorkerPool m_Pool;
    std::atomic<bool> m_Stopping{false};
    mutable std::mutex m_Mutex;
    std::condition_variable m_Idle;
    std::int64_t m_Outstanding = 0;  // queued or replaying
    Counts m_Counts;
};

}  // namespace server
