// One start of the game against a server, for the restart test:
//   profile_round_trip write <server url> <data folder> <username> <password> <missions file>
//     signs up, creates the profile, changes every part of it, saves, and ends the process
//     at once, writing the missions it ended with to <missions file>;
//   profile_round_trip check <server url> <data folder> <username> <password> <missions file>
//     signs in, creates the profile and compares it with what `write` left. The exit status
//     is 0 when everything is as it was; every difference is printed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/async/Task.h"
#include "engine/core/Random.h"
#include "engine/log/Log.h"
#include "game/PlayerData/PlatformCloudSave.h"
#include "game/PlayerData/PlayerData.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/CloudSaveService.h"
#include "platform/services/PlatformServices.h"

using namespace game;

namespace {

// The profile after a while of play: every field away from its default.
void Play(PlayerData& profile) {
    GameData& data = profile.gameData;
    data.mScore = 11;
    data.wScore = 12;
    data.dScore = 13;
    data.inputNameDone = true;
    data.email = "ada@example.org";
    data.instagram = "@ada_runs";
    data.coins = 18250;
    data.premium = 23;
    profile.Add(ConsumableType::COIN_MAG);
    profile.Add(ConsumableType::COIN_MAG);
    profile.Add(ConsumableType::INVINCIBILITY);
    profile.AddCharacter("Quillan");
    profile.AddCharacter("Rook");
    data.usedCharacter = 1;
    data.usedHeadAccessory = 0;
    data.usedNeckAccessory = 1;
    data.usedHandAccessory = 2;
    profile.AddHeadAccessory("Cap");
    profile.AddNeckAccessory("Scarf");
    profile.AddNeckAccessory("Chain");
    profile.AddHandAccessory("Glove");
    profile.AddTheme("Day");
    profile.AddTheme("Night");
    data.usedTheme = 1;
    for (auto [score, name] : {std::pair{1200, "Ada"}, {800, "Ada"}, {1500, "Ada \"again\""}, {800, "Bo"}})
        profile.InsertScore(score, name);
    data.previousName = "Ada";
    data.tutorialDone = false;
    data.masterVolume = -4.5f;
    data.musicVolume = -12.25f;
    // masterSFXVolume stays unset: the lowest float must survive the trip as well.
    data.ftueLevel = 2;
    data.rank = 7;
    data.licenceAccepted = true;
    for (size_t i = 0; i < profile.missions.size(); ++i) profile.missions[i]->progress = 3.75f * static_cast<float>(i + 1);
    profile.Save();
}

std::string MissionsText(const PlayerData& profile) {
    std::ostringstream text;
    text.precision(9);
    for (const auto& mission : profile.missions)
        text << static_cast<int>(mission->GetMissionType()) << ' ' << mission->progress << ' ' << mission->max << ' '
             << mission->reward << '\n';
    return text.str();
}

int Differences(const PlayerData& loaded, const std::string& expectedMissions) {
    // The same play on a profile of its own (its missions are compared as text below).
    PlayerData expected;
    expected.CheckMissionsCount();
    engine::Log::SetConsoleEnabled(false);  // it is never loaded, so its saves are held: no news
    Play(expected);
    engine::Log::SetConsoleEnabled(true);
    int differences = 0;
    auto check = [&](bool same, const char* what) {
        if (!same) {
            std::cerr << "differs: " << what << "\n";
            ++differences;
        }
    };
    const GameData& a = loaded.gameData;
    const GameData& b = expected.gameData;
    check(a.mScore == b.mScore && a.wScore == b.wScore && a.dScore == b.dScore, "board score fields");
    check(a.inputNameDone == b.inputNameDone, "inputNameDone");
    check(a.email == b.email && a.instagram == b.instagram, "contact fields");
    check(a.coins == b.coins && a.premium == b.premium, "currencies");
    check(a.consumables == b.consumables, "consumables");
    check(a.characters == b.characters && a.usedCharacter == b.usedCharacter, "characters");
    check(a.usedHeadAccessory == b.usedHeadAccessory && a.usedNeckAccessory == b.usedNeckAccessory &&
              a.usedHandAccessory == b.usedHandAccessory,
          "worn accessories");
    check(a.characterHeadAccessories == b.characterHeadAccessories &&
              a.characterNeckAccessories == b.characterNeckAccessories &&
              a.characterHandAccessories == b.characterHandAccessories,
          "owned accessories");
    check(a.themes == b.themes && a.usedTheme == b.usedTheme, "themes");
    check(a.highscores == b.highscores && a.highscores.size() == 4, "high-score table");
    check(a.previousName == b.previousName, "previousName");
    check(a.tutorialDone == b.tutorialDone, "tutorialDone");
    check(a.masterVolume == b.masterVolume && a.musicVolume == b.musicVolume &&
              a.masterSFXVolume == GameData::k_VolumeNotSet,
          "volumes");
    check(a.ftueLevel == b.ftueLevel && a.rank == b.rank, "progress levels");
    check(a.licenceAccepted == b.licenceAccepted, "licenceAccepted");
    check(a == b, "the record as a whole");
    check(MissionsText(loaded) == expectedMissions, "missions");
    if (MissionsText(loaded) != expectedMissions)
        std::cerr << "missions now:\n" << MissionsText(loaded) << "missions before:\n" << expectedMissions;
    return differences;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: profile_round_trip write|check <server url> <data folder> <username> <password> "
                     "<missions file>\n";
        return 2;
    }
    const std::string phase = argv[1];
    const std::string username = argv[4];
    const std::string password = argv[5];
    const std::string missionsFile = argv[6];
    engine::Log::SetConsoleMinimumLevel(engine::LogLevel::Warning);
    engine::Random::InitState(phase == "write" ? 1 : 2);  // a restart draws other missions

    try {
        platform::PlatformOptions options;
        options.serverUrl = argv[2];
        options.dataFolder = argv[3];
        engine::WaitFor(platform::PlatformServices::Instance().InitializeAsync(std::move(options)));
        auto& auth = platform::AuthenticationService::Instance();
        PlayerData::UseCloudSave(std::make_shared<PlatformCloudSave>(platform::CloudSaveService::Instance(),
                                                                     platform::PlatformServices::Instance()));

        if (phase == "write") {
            engine::WaitFor(auth.SignUpWithUsernamePasswordAsync(username, password));
            engine::WaitFor(PlayerData::Create());
            PlayerData& profile = *PlayerData::instance();
            Play(profile);
            engine::WaitFor(profile.WaitForSaves());
            std::ofstream(missionsFile) << MissionsText(profile);
            std::fflush(nullptr);
            std::_Exit(0);  // the process is gone: nothing may rely on an orderly shutdown
        }
        if (phase == "check") {
            engine::WaitFor(auth.SignInWithUsernamePasswordAsync(username, password));
            engine::WaitFor(PlayerData::Create());
            std::ifstream file(missionsFile);
            std::stringstream expectedMissions;
            expectedMissions << file.rdbuf();
            return Differences(*PlayerData::instance(), expectedMissions.str()) == 0 ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 3;
    }
    std::cerr << "unknown phase " << phase << "\n";
    return 2;
}
