#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/Missions/MissionBase.h"
#include "game/PlayerData/GameData.h"

namespace game {

// Stored text that is not what it should be; the message says what is wrong.
class UnreadableDocument : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The profile's form in the cloud: two entries of the player's storage, each a compact JSON
// text. "saveData" holds the profile record, one member per field under the field's name;
// "Missions" holds the mission list, one object per mission with "progress", "max", "reward",
// "isComplete" and the mission's kind as "missionType".
class SaveDocument {
public:
    static constexpr const char* k_GameDataKey = "saveData";
    static constexpr const char* k_MissionsKey = "Missions";
    // Where a stored profile that could not be read is kept before anything replaces it.
    static constexpr const char* k_UnreadableGameDataKey = "saveData.unreadable";
    static constexpr size_t k_MaxStoredMissions = 3;

    static std::string WriteGameData(const GameData& data);
    // A record with the defaults, then every member the text holds. Members the record does
    // not know are ignored, and so are stock entries of no real power-up or of no units; a
    // float stored as null keeps its default. Throws UnreadableDocument when the text does
    // not parse, is not an object, or a member has the wrong type or an unknown power-up name.
    static GameData ReadGameData(std::string_view text);

    static std::string WriteMissions(const std::vector<std::shared_ptr<MissionBase>>& missions);
    // The stored missions, rebuilt, when every entry names its kind; nothing when some entry
    // does not (a list written before kinds were stored) or the list is empty. At most the
    // first three; a negative reward reads as 0. Throws
    // UnreadableDocument when the text does not parse or an entry is malformed.
    static std::optional<std::vector<std::shared_ptr<MissionBase>>> ReadMissions(std::string_view text);
};

}  // namespace game
