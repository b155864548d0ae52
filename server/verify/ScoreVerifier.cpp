/*
 * Takes score posts through a replay and ends each in one of three ways: on its board with a mark,
 * dropped, or left waiting in storage. Submit stores a post and Resume lists the stored ones; both
 * hand over to Queue, whose pool task calls Verify, which ends in Apply, Reject or, when the
 * verifier fails, in neither. The stored record is deleted only by Apply and Reject, so what is
 * interrupted or fails earlier can be taken up again. The mutex guards the outstanding count and
 * the result counts, and is not held during a replay or a storage call.
 */
#include "server/verify/ScoreVerifier.h"

#include <cstdio>

#include "engine/base/Base64.h"
#include "engine/log/Log.h"
#include "server/storage/Storage.h"

namespace server {

namespace {

// The limit Resume passes to storage in its single call.
constexpr std::int64_t k_ResumeBatch = 100000;

}  // namespace

std::optional<std::string> ScoreVerifier::DecodeLog(const std::string& text) { return engine::FromBase64(text); }

std::string ScoreVerifier::EncodeLog(const std::string& bytes) { return engine::ToBase64(bytes); }

namespace {

// Ten significant digits, for messages only: 1234.5 stays "1234.5", 12345678901 becomes
// "1.23456789e+10". Verify compares the doubles themselves.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

}  // namespace

ScoreVerifier::ScoreVerifier(ApiContext context, IRunVerifier& verifier, unsigned workers,
                             std::function<void(const BoardConfig&)> beforeApply)
    : m_Context(context),
      m_Verifier(verifier),
      m_BeforeApply(std::move(beforeApply)),
      m_Pool(workers, static_cast<size_t>(k_ResumeBatch) * 10) {}

ScoreVerifier::~ScoreVerifier() { Stop(); }

void ScoreVerifier::Stop() {
    // Set before the pool stops, so tasks that still get to run skip their replay and only count
    // themselves done.
    m_Stopping = true;
    m_Pool.Stop();
}

// Belongs before the first Submit: a post already stored and queued would be listed here and
// queued a second time.
void ScoreVerifier::Resume() {
    for (PendingScoreRecord& pending : m_Context.storage.ListPendingScores(k_ResumeBatch)) Queue(std::move(pending));
}

void ScoreVerifier::Submit(PendingScoreRecord pending) {
    // The id from storage must be in the record before it is queued, since Apply and Reject delete
    // by it.
    pending.id = m_Context.storage.AddPendingScore(pending);
    Queue(std::move(pending));
}

void ScoreVerifier::Queue(PendingScoreRecord pending) {
    {
        std::lock_guard lock(m_Mutex);
        // Counted before posting: a worker could otherwise finish first, take the count to -1, and
        // let WaitIdle miss the moment of reaching 0.
        ++m_Outstanding;
    }
    auto done = [this] {
        std::lock_guard lock(m_Mutex);
        if (--m_Outstanding == 0) m_Idle.notify_all();
    };
    const bool queued = m_Pool.TryPost([this, pending = std::move(pending), done] {
        // Stopping: the post stays waiting in storage for the next start.
        if (!m_Stopping) {
            try {
                // An exception leaves the post stored unless its deletion had already gone
                // through, and done() still runs, so WaitIdle does not hang on it.
                Verify(pending);
            } catch (const std::exception& error) {
                engine::Log::Error(std::string("Score verification: ") + error.what());
            }
        }
        done();
    });
    // A full queue leaves the post waiting in storage, for the next start.
    if (!queued) done();
}

ScoreVerifier::Counts ScoreVerifier::counts() const {
    std::lock_guard lock(m_Mutex);
    return m_Counts;
}

bool ScoreVerifier::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_Mutex);
    return m_Idle.wait_for(lock, timeout, [this] { return m_Outstanding == 0; });
}

void ScoreVerifier::Apply(const PendingScoreRecord& pending, const char* mark) {
    const BoardConfig* board = m_Context.config.FindBoard(pending.submission.boardId);
    if (board && m_BeforeApply) m_BeforeApply(*board);
    ScoreSubmission post = pending.submission;
    post.verification = mark;
    // Board first, deletion second: a stop between the two leaves the post to be replayed again
    // instead of losing it.
    m_Context.storage.SubmitScore(post);
    m_Context.storage.DeletePendingScore(pending.id);
    std::lock_guard lock(m_Mutex);
    ++(post.verification == "verified" ? m_Counts.verified : m_Counts.unverified);
}

void ScoreVerifier::Reject(const PendingScoreRecord& pending, const std::string& why) {
    engine::Log::Warning("Score post refused: player " + pending.submission.playerId + " on " +
                         pending.submission.boardId + " posted " + Number(pending.submission.score) + "; " + why);
    m_Context.storage.DeletePendingScore(pending.id);
    std::lock_guard lock(m_Mutex);
    ++m_Counts.rejected;
}

void ScoreVerifier::Verify(const PendingScoreRecord& pending) {
    const BoardConfig* board = m_Context.config.FindBoard(pending.submission.boardId);
    if (!board) return Reject(pending, "the board is no longer configured");
    std::optional<std::string> log = DecodeLog(pending.runLog);
    if (!log) return Reject(pending, "the run log is not base64");
    const VerifierAnswer answer = m_Verifier.Verify(*log);
    switch (answer.kind) {
        case VerifierAnswer::Kind::Replayed: {
            // Both tests are needed: agrees compares the replay with the log's own figures, the
            // second with the posted score. A log that claims 500 and replays to 500 agrees, yet a
            // post of 900 carrying it is rejected.
            if (answer.agrees && answer.score == pending.submission.score) return Apply(pending, "verified");
            std::string why = "the replay made score " + Number(answer.score) + ", distance " +
                              Number(answer.distance) + ", coins " + std::to_string(answer.coins) + ", premium " +
                              std::to_string(answer.premium);
            if (!answer.agrees) why += ", not what the log claims";
            return Reject(pending, why);
        }
        case VerifierAnswer::Kind::OtherVersion:
            // Only a board that marks and also counts other versions takes the post unreplayed;
            // other boards reject it.
            if (board->verification == Verification::Mark && board->countOtherVersion)
                return Apply(pending, "unverified");
            return Reject(pending, "the run log is of game version " + answer.gameVersion);
        // A later game's log, which this verifier cannot replay: the board takes it as it takes
        // another version's, so that a game may ship before its server's verifier.
        case VerifierAnswer::Kind::UnsupportedFormat:
            if (board->verification == Verification::Mark && board->countOtherVersion)
                return Apply(pending, "unverified");
            return Reject(pending, "the verifier cannot read the run log: " + answer.detail);
        case VerifierAnswer::Kind::Refused: return Reject(pending, "the run log was refused: " + answer.detail);
        case VerifierAnswer::Kind::Failed:
            // A replay too slow is the log's doing; anything else is the verifier's, and the
            // post waits for a start with a working one.
            if (answer.timedOut) return Reject(pending, answer.detail);
            // No deletion here, so the stored record stays for Resume.
            engine::Log::Error("Score verification failed, the post waits: " + answer.detail);
            std::lock_guard lock(m_Mutex);
            ++m_Counts.failed;
            return;
    }
}

}  // namespace server
