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
// A score post may carry the log of the run that made it ("runLog", base64). On a board that
// verifies, such a post is answered 202 {verification: "pending", score} and reaches the
// board once its replay agrees; entries there carry "verification": "verified" or
// "unverified" (posted without a log, or by another version of the game).
inline constexpr char k_RunLog[] = "runLog";
inline constexpr char k_Verification[] = "verification";
inline constexpr char k_Pending[] = "pending";
// The rows around the caller: "around" above and below it in the query; the answer is a page
// whose offset is the first row's rank.
inline constexpr char k_Around[] = "around";

// Analytics: {events: [{name, params, time}]}, answered with {accepted}.
inline constexpr char k_Events[] = "events";
inline constexpr char k_EventName[] = "name";
inline constexpr char k_Params[] = "params";
inline constexpr char k_Time[] = "time";  // milliseconds since 1970, the device's clock
inline constexpr char k_Accepted[] = "accepted";

// Advertising. A creative request answers {filled, creative?}; a creative is
// {id, format, title, text, background, accent, action, minimumSeconds, durationSeconds,
// reward: {amount, type}, paid: {valueMicros, currency}, test}. The SDK's start answers
// {adapters: {name: state}}; a region's consent rule {region, consentRequired}. Creative
// requests carry the query parameters "test" and "personalized" ("true" or "false").
inline constexpr char k_Filled[] = "filled";
inline constexpr char k_Creative[] = "creative";
inline constexpr char k_Id[] = "id";
inline constexpr char k_Format[] = "format";
inline constexpr char k_Title[] = "title";
inline constexpr char k_Text[] = "text";
inline constexpr char k_Background[] = "background";
inline constexpr char k_Accent[] = "accent";
inline constexpr char k_Action[] = "action";
inline constexpr char k_MinimumSeconds[] = "minimumSeconds";
inline constexpr char k_DurationSeconds[] = "durationSeconds";
inline constexpr char k_Reward[] = "reward";
inline constexpr char k_Amount[] = "amount";
inline constexpr char k_Type[] = "type";
inline constexpr char k_Paid[] = "paid";
inline constexpr char k_ValueMicros[] = "valueMicros";
inline constexpr char k_Currency[] = "currency";
inline constexpr char k_Test[] = "test";
inline constexpr char k_Personalized[] = "personalized";
inline constexpr char k_Adapters[] = "adapters";
inline constexpr char k_Region[] = "region";
inline constexpr char k_ConsentRequired[] = "consentRequired";
inline constexpr char k_FillRate[] = "fillRate";
inline constexpr char k_Placements[] = "placements";

// Push messages. A registration {registrationToken?} (a known token is kept and bound anew)
// is answered with {registrationToken}; a wait with {messages: [message]}. A message is
// {from, notification?: {title, body, android?: {channelId}}, link?, data: {key: text}}; an
// operator's send is a message with {playerId} or {all: true}, answered with {devices}.
inline constexpr char k_RegistrationToken[] = "registrationToken";
inline constexpr char k_WaitMs[] = "waitMs";
inline constexpr char k_Messages[] = "messages";
inline constexpr char k_From[] = "from";
inline constexpr char k_Notification[] = "notification";
inline constexpr char k_Body[] = "body";
inline constexpr char k_Android[] = "android";
inline constexpr char k_ChannelId[] = "channelId";
inline constexpr char k_Link[] = "link";
inline constexpr char k_Data[] = "data";
inline constexpr char k_All[] = "all";
inline constexpr char k_Devices[] = "devices";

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
