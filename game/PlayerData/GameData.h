#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/Consumable/ConsumableType.h"
#include "game/PlayerData/HighscoreEntry.h"

namespace game {

// The player's whole profile. Every field is stored in the cloud under its own name, so the
// names and types are part of the saved format (SaveDocument).
class GameData {
public:
    // The newest format version of the profile; not stored.
    static constexpr int s_Version = 12;  // (sic)
    // A volume that was never stored: the music player copies the mixer's levels then.
    static constexpr float k_VolumeNotSet = std::numeric_limits<float>::lowest();

    int32_t mScore = 0;  // main-board score field; only the reset writes it
    int32_t wScore = 0;  // weekly-board score field
    int32_t dScore = 0;  // diamond-board score field
    bool inputNameDone = false;  // the player has entered a display name
    std::string email;           // contact e-mail, sent with leaderboard scores
    std::string instagram;       // social-network handle, sent with leaderboard scores
    int32_t coins = 25000;       // the regular currency (the game's texts call them diamonds)
    int32_t premium = 0;         // the premium currency
    std::map<ConsumableType, int32_t> consumables;  // owned power-ups; no entry for a count of 0
    std::vector<std::string> characters;            // owned characters, in order of acquisition
    int32_t usedCharacter = 0;                      // index into characters
    int32_t usedHeadAccessory = -1;                 // index within the character's head accessories; -1 none
    int32_t usedNeckAccessory = -1;
    int32_t usedHandAccessory = -1;
    std::vector<std::string> characterHeadAccessories;  // owned accessories by group
    std::vector<std::string> characterNeckAccessories;
    std::vector<std::string> characterHandAccessories;
    std::vector<std::string> themes;  // owned themes
    int32_t usedTheme = 0;            // index into themes
    std::vector<HighscoreEntry> highscores;  // best runs, best first, at most 10
    std::string previousName = "Quillan";    // the display name
    bool tutorialDone = true;
    float masterVolume = k_VolumeNotSet;  // decibels
    float musicVolume = k_VolumeNotSet;
    float masterSFXVolume = k_VolumeNotSet;
    int32_t ftueLevel = 0;  // 0 start never pressed, 1 pressed, 2 a run after the tutorial
    int32_t rank = 0;       // the player's level
    bool licenceAccepted = false;  // the terms of use were accepted
    bool showGhost = true;         // a race against the best run shows its ghost (a setting)

    bool operator==(const GameData&) const = default;
};

}  // namespace game
