#pragma once

// The JSON member names (and query parameters) of the game server's API, as both the
// server (server/api) and its clients (platform/services) write and read them.
namespace protocol::fields {

// A session answer: {playerId, sessionToken, expiresAt}.
inline constexpr char k_PlayerId[] = "playerId";
inline constexpr char k_SessionToken[] = "sessionToken";
inline constexpr char k_ExpiresAt[] = "expiresAt";  // milliseconds since 1970

// Accounts
inline constexpr char k_Username[] = "username";
inline constexpr char k_Password[] = "password";
inline constexpr char k_CurrentPassword[] = "currentPassword";
inline constexpr char k_NewPassword[] = "newPassword";
inline constexpr char k_Name[] = "name";  // the player's display name
inline constexpr char k_DisplayName[] = "displayName";

// A refusal: {code, message}; the message is meant for the player.
inline constexpr char k_Code[] = "code";
inline constexpr char k_Message[] = "message";

// Cloud save: {items: {key: {value, version, modified}}}; loads name their keys in the query.
inline constexpr char k_Items[] = "items";
inline constexpr char k_Value[] = "value";
inline constexpr char k_Version[] = "version";
inline constexpr char k_Modified[] = "modified";
inline constexpr char k_Keys[] = "keys";
// A conditional save names, next to its items, the version each key had when the player read
// it ({key: version}, 0 for a key that held nothing); a key whose stored version has moved on
// gets the whole save refused with a 409 {code, message, items: {key: {version}}}.
inline constexpr char k_ExpectedVersions[] = "expectedVersions";

// Leaderboards: a posted {score, metadata}; an entry; a page {offset, limit, total, results}.
inline constexpr char k_Score[] = "score";
inline constexpr char k_Metadata[] = "metadata";
inline constexpr char k_PlayerName[] = "playerName";
inline constexpr char k_Rank[] = "rank";
inline constexpr char k_Tier[] = "tier";
inline constexpr char k_UpdatedTime[] = "updatedTime";
inline constexpr char k_Offset[] = "offset";
inline constexpr char k_Limit[] = "limit";
inline constexpr char k_Total[] = "total";
inline constexpr char k_Results[] = "results";

// Analytics: {events: [{name, params, time}]}, answered with {accepted}.
inline constexpr char k_Events[] = "events";
inline constexpr char k_EventName[] = "name";
inline constexpr char k_Params[] = "params";
inline constexpr char k_Time[] = "time";  // milliseconds since 1970, the device's clock
inline constexpr char k_Accepted[] = "accepted";

}  // namespace protocol::fields

// The members of the remote permission document, served by the server and read by the
// game. The names are the document's own, spelling included.
namespace protocol::permission {

inline constexpr char k_ActiveVersionAndroid[] = "activeVersionAndroid";
inline constexpr char k_ActiveVersionIOS[] = "activeVersionIOS";
inline constexpr char k_CheckExistingPlayerfromPrevLeaderboard[] = "checkExistingPlayerfromPrevLeaderboard";
inline constexpr char k_EnableGameplay[] = "enableGameplay";
inline constexpr char k_EnableLeaderboard[] = "enableLeaderboard";
inline constexpr char k_EnableStore[] = "enableStore";
inline constexpr char k_MsgLeaderboard[] = "msgLeaderboard";
inline constexpr char k_MsgMainMenu[] = "msgMainMenu";

}  // namespace protocol::permission
