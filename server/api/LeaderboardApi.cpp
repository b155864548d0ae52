/*
 * Takes scores for leaderboards and answers with single entries, pages and the rows around a
 * player. Each handler first requires a session and then looks up the board through RequireBoard,
 * which also moves the board into its current reset period, so neither reads nor writes see a
 * period that is over. AddScore either stores a score at once or queues it with its run log for
 * the verifier, depending on the board's verification setting. The read handlers share SendPage
 * and SendAround, where a missing tier means the whole board. The periods already handled are
 * remembered in a map guarded by a mutex.
 */
#include "server/api/LeaderboardApi.h"

#include <algorithm>
#include <cmath>

#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "server/api/HttpJson.h"
#include "server/verify/ScoreVerifier.h"

namespace server {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

namespace {

// The metadata goes out as a string that holds JSON, not as a nested object, so a client has to
// parse it separately. Lists leave it out, and an empty verification is left out everywhere.
Json EntryJson(const LeaderboardEntryRecord& entry, bool withMetadata) {
    Json out{{fields::k_PlayerId, entry.playerId},
             {fields::k_PlayerName, entry.playerName},
             {fields::k_Rank, entry.rank},
             {fields::k_Score, entry.score},
             {fields::k_Tier, entry.tier},
             {fields::k_UpdatedTime, HttpJson::FormatTime(entry.updatedAt)}};
    if (withMetadata) out[fields::k_Metadata] = entry.metadataJson;
    if (!entry.verification.empty()) out[fields::k_Verification] = entry.verification;
    return out;
}

}  // namespace

void LeaderboardApi::Register(Router& http) {
    // The board (and the tier) are the patterns' capture groups, request.pathParams[0] and [2].
    const char* any = routes::k_AnySegment;
    http.Post(routes::LeaderboardScores(any), HttpJson::Guard([this](const auto& q, auto& r) { AddScore(q, r); }));
    http.Get(routes::LeaderboardOwnScore(any), HttpJson::Guard([this](const auto& q, auto& r) { GetOwnEntry(q, r); }));
    http.Get(routes::LeaderboardTierScores(any, any),
             HttpJson::Guard([this](const auto& q, auto& r) { GetTierPage(q, r); }));
    http.Get(routes::LeaderboardScores(any), HttpJson::Guard([this](const auto& q, auto& r) { GetPage(q, r); }));
    http.Get(routes::LeaderboardTierAroundMe(any, any),
             HttpJson::Guard([this](const auto& q, auto& r) { GetTierAroundMe(q, r); }));
    http.Get(routes::LeaderboardAroundMe(any), HttpJson::Guard([this](const auto& q, auto& r) { GetAroundMe(q, r); }));
}

// The way for handlers to get a board: looking it up in the config directly would skip the period
// change. The reference points into the config, not to a copy.
const BoardConfig& LeaderboardApi::RequireBoard(const std::string& id) {
    const BoardConfig* board = m_Context.config.FindBoard(id);
    if (!board) throw ApiError(404, "unknown_leaderboard", "There is no leaderboard named \"" + id + "\".");
    CatchUpPeriod(*board);
    return *board;
}

// Rolls the board over when the period that contains now is not the one last recorded. The lock is
// not held during the storage call, so a slow rollover does not block requests for other boards.
// Two requests can therefore both call RollOverBoard with the same start.
void LeaderboardApi::CatchUpPeriod(const BoardConfig& board) {
    const TimeMs start = ResetSchedule::PeriodStart(board.reset, m_Context.Now());
    {
        std::lock_guard lock(m_PeriodMutex);
        auto known = m_KnownPeriod.find(board.id);
        if (known != m_KnownPeriod.end() && known->second == start) return;
    }
    m_Context.storage.RollOverBoard(board.id, start);
    std::lock_guard lock(m_PeriodMutex);
    // Recorded only after the rollover has returned: if it throws, the next request tries again.
    m_KnownPeriod[board.id] = start;
}

// Makes the next request for this board call RollOverBoard again, even when the period has not
// changed.
void LeaderboardApi::ForgetPeriod(const std::string& boardId) {
    std::lock_guard lock(m_PeriodMutex);
    m_KnownPeriod.erase(boardId);
}

// Gives the metadata as JSON text, with "{}" for a missing or null field. Key and value limits
// count bytes, so an accented letter in UTF-8 takes two or more. Serialising sorts the keys:
// {"b":"1","a":"2"} becomes {"a":"2","b":"1"}.
std::string LeaderboardApi::CheckMetadata(const Json& body) const {
    const auto& limits = m_Context.config.limits;
    auto found = body.find(fields::k_Metadata);
    if (found == body.end() || found->is_null()) return "{}";
    if (!found->is_object()) throw ApiError(400, "invalid_metadata", "The metadata must be an object of strings.");
    if (found->size() > limits.maxMetadataKeys)
        throw ApiError(400, "invalid_metadata",
                       "The metadata can hold at most " + std::to_string(limits.maxMetadataKeys) + " keys.");
    for (const auto& [key, value] : found->items()) {
        if (key.empty() || key.size() > limits.maxMetadataKeyLength)
            throw ApiError(400, "invalid_metadata",
                           "Metadata keys have 1 to " + std::to_string(limits.maxMetadataKeyLength) + " characters.");
        if (!value.is_string())
            throw ApiError(400, "invalid_metadata", "The metadata value of \"" + key + "\" must be a string.");
        if (value.get_ref<const std::string&>().size() > limits.maxMetadataValueBytes)
            throw ApiError(400, "invalid_metadata",
                           "Metadata values have at most " + std::to_string(limits.maxMetadataValueBytes) +
                               " bytes.");
    }
    return found->dump();
}

void LeaderboardApi::AddScore(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    const BoardConfig& board = RequireBoard(request.pathParams[0]);
    Json body = HttpJson::ParseObject(request);
    const Json& score = HttpJson::RequireMember(body, fields::k_Score);
    // Whole numbers are accepted too, but the score is kept as a double, which is exact for
    // integers only up to 2^53: 9007199254740993 becomes 9007199254740992.
    if (!score.is_number() || !std::isfinite(score.get<double>()))
        throw ApiError(400, "invalid_score", "The score must be a finite number.");
    ScoreSubmission post;
    post.boardId = board.id;
    post.playerId = caller.playerId;
    post.score = score.get<double>();
    post.tier = board.TierFor(post.score);
    post.descending = board.descending;
    post.keepBest = board.keepBest;
    post.metadataJson = CheckMetadata(body);
    post.now = m_Context.Now();
    // Such a board stores the score at once. A run log in the body is not even looked at, and no
    // verifier is needed.
    if (board.verification == Verification::Accept) {
        HttpJson::Send(response, 200, EntryJson(m_Context.storage.SubmitScore(post), true));
        return;
    }
    auto log = body.find(fields::k_RunLog);
    const bool hasLog = log != body.end() && !log->is_null();
    // A score of nothing on a board where higher is better cannot be a cheat: it goes on as it
    // is (the game makes such entries for a player new to a board).
    const bool harmless = board.descending && post.score <= 0;
    // Decides what happens without a check. On a descending board a score of 0 is stored as
    // "unverified" even when a log came with it. A score of 120 without a log is stored the same
    // way only if the board marks scores and has countWithoutLog set; otherwise it gets a 422.
    if (!hasLog || harmless) {
        if (!harmless && !(board.verification == Verification::Mark && board.countWithoutLog))
            throw ApiError(422, "run_log_required",
                           "This leaderboard takes only scores sent with their run. Please update the game.");
        post.verification = "unverified";
        HttpJson::Send(response, 200, EntryJson(m_Context.storage.SubmitScore(post), true));
        return;
    }
    if (!log->is_string()) throw ApiError(400, "invalid_run_log", "The run log must be base64 text.");
    const std::string& text = log->get_ref<const std::string&>();
    const size_t maxBytes = m_Context.config.verifier.maxLogBytes;
    // Base64 turns each started group of 3 bytes into 4 characters, so a limit of 10 bytes allows
    // (10 + 2) / 3 * 4 = 16 characters. Testing the length first avoids decoding oversized text.
    if (text.size() > (maxBytes + 2) / 3 * 4)
        throw ApiError(413, "run_log_too_large", "The run log is longer than " + std::to_string(maxBytes) + " bytes.");
    // The decoded bytes are dropped: this only proves that the text decodes, and the verifier is
    // given the base64 text itself.
    if (!ScoreVerifier::DecodeLog(text)) throw ApiError(400, "invalid_run_log", "The run log must be base64 text.");
    // Tested this late so that scores which need no check are still taken when there is no
    // verifier.
    if (!m_Verifier) throw ApiError(503, "verifier_unavailable", "Scores cannot be checked right now. Please try again later.");
    m_Verifier->Submit(PendingScoreRecord{0, post, text});
    // The 202 carries no rank or tier, because this path does not call SubmitScore and has no
    // entry to show yet.
    HttpJson::Send(response, 202, Json{{fields::k_Verification, fields::k_Pending}, {fields::k_Score, post.score}});
}

void LeaderboardApi::GetOwnEntry(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    const BoardConfig& board = RequireBoard(request.pathParams[0]);
    auto entry = m_Context.storage.FindEntry(board.id, caller.playerId);
    if (!entry) throw ApiError(404, "entry_not_found", "You have no score on this leaderboard yet.");
    HttpJson::Send(response, 200, EntryJson(*entry, true));
}

void LeaderboardApi::GetTierPage(const HttpRequest& request, HttpResponse& response) {
    // The caller is not used further, but reading a board still needs a valid session.
    m_Auth.Require(request);
    const BoardConfig& board = RequireBoard(request.pathParams[0]);
    std::string tier = request.pathParams[1];
    // An unknown tier gets a 404 here, so a misspelt name is not mistaken for a tier without
    // scores.
    if (!board.HasTier(tier))
        throw ApiError(404, "unknown_tier", "The leaderboard \"" + board.id + "\" has no tier \"" + tier + "\".");
    SendPage(request, response, board, tier);
}

void LeaderboardApi::GetPage(const HttpRequest& request, HttpResponse& response) {
    m_Auth.Require(request);
    SendPage(request, response, RequireBoard(request.pathParams[0]), std::nullopt);
}

void LeaderboardApi::GetTierAroundMe(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    const BoardConfig& board = RequireBoard(request.pathParams[0]);
    std::string tier = request.pathParams[1];
    if (!board.HasTier(tier))
        throw ApiError(404, "unknown_tier", "The leaderboard \"" + board.id + "\" has no tier \"" + tier + "\".");
    SendAround(request, response, caller.playerId, board, tier);
}

void LeaderboardApi::GetAroundMe(const HttpRequest& request, HttpResponse& response) {
    auto caller = m_Auth.Require(request);
    SendAround(request, response, caller.playerId, RequireBoard(request.pathParams[0]), std::nullopt);
}

void LeaderboardApi::SendAround(const HttpRequest& request, HttpResponse& response, const std::string& playerId,
                                const BoardConfig& board, const std::optional<std::string>& tier) {
    // Rows above and below together stay within one page.
    const std::int64_t maxAround = std::max<std::int64_t>(0, (m_Context.config.limits.maxPageSize - 1) / 2);
    std::int64_t around = HttpJson::QueryInt(request, fields::k_Around, 5);
    if (around < 0 || around > maxAround)
        throw ApiError(400, "invalid_request", "around must be 0 to " + std::to_string(maxAround) + ".");
    auto rows = m_Context.storage.ListEntriesAround(board.id, tier, playerId, around);
    if (rows.empty()) throw ApiError(404, "entry_not_found", "You have no score on this leaderboard yet.");
    Json results = Json::array();
    for (const auto& entry : rows) results.push_back(EntryJson(entry, false));
    // The limit sent back is the size of the window asked for, 11 for an around of 5, and results
    // can hold fewer rows. The offset is the rank of the first row returned.
    HttpJson::Send(response, 200,
                   Json{{fields::k_Offset, rows.front().rank},
                        {fields::k_Limit, 2 * around + 1},
                        {fields::k_Total, m_Context.storage.CountEntries(board.id, tier)},
                        {fields::k_Results, results}});
}

void LeaderboardApi::SendPage(const HttpRequest& request, HttpResponse& response, const BoardConfig& board,
                              const std::optional<std::string>& tier) {
    const std::int64_t maxLimit = m_Context.config.limits.maxPageSize;
    // Both parameters are read before either range is checked, so text that is not a number is
    // reported first.
    std::int64_t offset = HttpJson::QueryInt(request, fields::k_Offset, 0);
    std::int64_t limit = HttpJson::QueryInt(request, fields::k_Limit, 10);
    if (offset < 0 || offset > 1000000000)
        throw ApiError(400, "invalid_request", "The offset must be 0 or more.");
    if (limit < 1 || limit > maxLimit)
        throw ApiError(400, "invalid_request", "The limit must be 1 to " + std::to_string(maxLimit) + ".");
    Json results = Json::array();
    for (const auto& entry : m_Context.storage.ListEntries(board.id, tier, offset, limit))
        results.push_back(EntryJson(entry, false));
    // The total comes from a separate storage call after the rows were read, so a score stored in
    // between can be counted without being listed.
    HttpJson::Send(response, 200,
                   Json{{fields::k_Offset, offset},
                        {fields::k_Limit, limit},
                        {fields::k_Total, m_Context.storage.CountEntries(board.id, tier)},
                        {fields::k_Results, results}});
}

}  // namespace server
