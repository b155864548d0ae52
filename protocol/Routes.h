#pragma once

#include <string>
#include <string_view>

// The routes of the game server's API that the server (server/api) serves and its clients
// (platform/services) call. A route with a variable part is a function: a client passes
// the percent-encoded value, the server k_AnySegment, the pattern that matches one.
namespace protocol::routes {

// Accounts
inline constexpr char k_SignUp[] = "/v1/accounts/sign-up";
inline constexpr char k_SignIn[] = "/v1/accounts/sign-in";
inline constexpr char k_SignOut[] = "/v1/accounts/sign-out";
inline constexpr char k_Account[] = "/v1/accounts/me";
inline constexpr char k_Password[] = "/v1/accounts/me/password";
inline constexpr char k_PlayerName[] = "/v1/accounts/me/name";

// Cloud save: PUT stores items, GET loads the items named by the query's "keys".
inline constexpr char k_CloudSaveItems[] = "/v1/cloudsave/items";

// Analytics: POST a batch of events.
inline constexpr char k_AnalyticsEvents[] = "/v1/analytics/events";

// The remote permission document, open to everyone.
inline constexpr char k_PermissionDocument[] = "/permissionData.json";

// Push messages. A device registers (POST, with the player's session token when one is
// signed in, so that messages to that player reach it) and gets a registration token; it
// then waits for its messages (GET with that token, "?waitMs=N", answered at once when some
// are queued). Operators send to one player or to all (POST, admin token).
inline constexpr char k_PushDevices[] = "/v1/push/devices";
inline constexpr char k_PushMessages[] = "/v1/push/messages";
inline constexpr char k_AdminPush[] = "/v1/admin/push";

// Leaderboards
inline constexpr char k_AnySegment[] = "([^/]+)";

// Advertising: the house ads of the primary ad SDK (by ad unit) and of the second network
// (by game and placement), the ad SDK's start and the consent rule of a region
// ("?region=DE").
inline constexpr char k_AdsStatus[] = "/v1/ads/status";
inline constexpr char k_ConsentRegion[] = "/v1/consent/region";
inline std::string AdUnitCreative(std::string_view unit) { return "/v1/ads/units/" + std::string(unit) + "/creative"; }
inline std::string AdNetworkGame(std::string_view game) { return "/v1/ads/games/" + std::string(game); }
inline std::string AdPlacementCreative(std::string_view game, std::string_view placement) {
    return AdNetworkGame(game) + "/placements/" + std::string(placement) + "/creative";
}
// Operators: GET or PUT the whole advertising setup; PUT {fillRate} of one unit or placement.
inline constexpr char k_AdminAds[] = "/v1/admin/ads";
inline std::string AdminAdUnitFill(std::string_view unit) { return "/v1/admin/ads/units/" + std::string(unit) + "/fill"; }
inline std::string AdminAdPlacementFill(std::string_view game, std::string_view placement) {
    return "/v1/admin/ads/games/" + std::string(game) + "/placements/" + std::string(placement) + "/fill";
}

inline std::string LeaderboardScores(std::string_view board) {
    return "/v1/leaderboards/" + std::string(board) + "/scores";
}
inline std::string LeaderboardOwnScore(std::string_view board) { return LeaderboardScores(board) + "/me"; }
inline std::string LeaderboardTierScores(std::string_view board, std::string_view tier) {
    return "/v1/leaderboards/" + std::string(board) + "/tiers/" + std::string(tier) + "/scores";
}
// The caller's own entry with the rows around it ("?around=N" above and below), of one tier
// or of the whole board; answered as a page.
inline std::string LeaderboardTierAroundMe(std::string_view board, std::string_view tier) {
    return LeaderboardTierScores(board, tier) + "/around-me";
}
inline std::string LeaderboardAroundMe(std::string_view board) { return LeaderboardScores(board) + "/around-me"; }

}  // namespace protocol::routes
