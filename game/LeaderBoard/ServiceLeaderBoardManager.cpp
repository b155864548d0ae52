/*
 * Drives the leaderboard service end to end on creation: Start brings the layer up if needed,
 * signs up a throwaway account if no one is signed in, then looks up the weekly entry. The posting
 * and paging operations run only when called and rely on that session. Each operation builds its
 * own service object over the layer that Services picks, and reports through the log.
 */
#include "game/LeaderBoard/ServiceLeaderBoardManager.h"

#include <random>

#include "engine/log/Log.h"
#include "game/LeaderBoard/PlayerRecord.h"
#include "platform/services/ServiceExceptions.h"

namespace game {

namespace {

// A fresh account for the bench: the service has no anonymous players, so each bench run
// signs up one of its own under a random name.
std::string RandomSuffix() {
    static constexpr char k_Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string suffix;
    // sizeof counts the terminating null, so the modulus is 37 - 1 = 36 and the index stays within
    // 0 to 35.
    for (int i = 0; i < 10; ++i) suffix += k_Letters[device() % (sizeof k_Letters - 1)];
    return suffix;
}

}  // namespace

platform::PlatformServices& ServiceLeaderBoardManager::Services() const {
    return services ? *services : platform::PlatformServices::Instance();
}

// OnCreate is no coroutine and cannot await, so it may return before the sign-in has finished.
void ServiceLeaderBoardManager::OnCreate() { engine::FireAndForget(Start()); }

engine::Task<void> ServiceLeaderBoardManager::Start() {
    platform::PlatformServices& layer = Services();
    try {
        if (!layer.isInitialized()) co_await layer.InitializeAsync(options);
        platform::AuthenticationService auth(layer);
        if (!auth.isSignedIn()) {
            const std::string suffix = RandomSuffix();
            // The fixed parts give the password upper and lower case, a digit and a symbol
            // whatever the suffix draws; it is 18 characters long, the name 16.
            co_await auth.SignUpWithUsernamePasswordAsync("bench_" + suffix, "Bench." + suffix + "A1");
        }
        engine::Log::Info("Signed in as " + auth.playerId());
    } catch (const platform::RequestFailedException& error) {
        engine::Log::Error(std::string("The leaderboard bench could not sign in: ") + error.what());
        // Without a session the lookup below has no player to ask for.
        co_return;
    }
    co_await GetPlayerScore();
}

engine::Task<void> ServiceLeaderBoardManager::AddScore(std::string id) {
    // A local of the coroutine lives in its frame, so it outlasts the wait below.
    platform::LeaderboardsService boards(Services());
    auto entry = co_await boards.AddPlayerScoreAsync(std::move(id), 0.0);
    engine::Log::Info(entry.ToJson());
}

engine::Task<void> ServiceLeaderBoardManager::AddScoreWithMetadata() {
    platform::LeaderboardsService boards(Services());
    platform::LeaderboardsService::Metadata metadata;
    metadata["Name"] = "Wendo_qa";
    auto entry = co_await boards.AddPlayerScoreAsync(mainLeaderboardId, 440.0, std::move(metadata));
    engine::Log::Info(entry.ToJson());
}

engine::Task<void> ServiceLeaderBoardManager::GetPlayerScore() {
    platform::LeaderboardsService boards(Services());
    try {
        auto entry = co_await boards.GetPlayerScoreAsync(weeklyLeaderboardId);
        // An answer with an empty player id counts as no entry; a LeaderboardException is logged
        // as an error instead.
        if (entry.playerId.empty())
            engine::Log::Info("Player entry not found on the leaderboard.");
        else
            engine::Log::Info("etry found");
    } catch (const platform::LeaderboardException& error) {
        engine::Log::Error(error.what());
    }
}

engine::Task<void> ServiceLeaderBoardManager::GetPaginatedScores() {
    platform::LeaderboardsService boards(Services());
    auto page = co_await boards.GetScoresAsync(mainLeaderboardId, 0, 50);
    engine::Log::Info("Page of " + std::to_string(page.results.size()) + " of " + std::to_string(page.total) +
                      " entries");
    for (const auto& entry : page.results) {
        PlayerRecord record{entry.playerId, entry.playerName, entry.rank, entry.score};
        engine::Log::Info("Player Name: " + record.playerName);
    }
}

}  // namespace game
