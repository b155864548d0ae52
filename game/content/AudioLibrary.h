#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/base/Result.h"

namespace game::content {

// The game's synthesised music and effects, made once from the recipes in content/audio/
// (music.json: the tunes and the run's layers; effects.json: the effects that are not a
// character's, an obstacle's or a power-up's). One for the process.
class AudioLibrary {
public:
    // The tunes' and layers' names, as the recipes give them.
    static constexpr const char* k_MenuTheme = "menuTheme";
    static constexpr const char* k_GameTheme = "gameTheme";
    static constexpr const char* k_GameTheme2 = "gameTheme2";  // the run's tune once the score is high
    static constexpr const char* k_GameOverTheme = "gameOverTheme";
    static constexpr const char* k_RunDrums = "runDrums";      // heard from about a third of the top speed
    static constexpr const char* k_RunArpeggio = "runArpeggio";  // heard from about two thirds
    static constexpr const char* k_Countdown = "countdown";

    static AudioLibrary& Instance();

    // Makes every clip of the recipes in `folder` (the game's content folder when empty)
    // unless they are made already; why not, when a recipe is broken (logged too).
    engine::Result<void> Ensure(const std::string& folder = {});
    // The clip of that name, making the clips first when needed; null when there is none.
    std::shared_ptr<const engine::AudioClip> Clip(std::string_view name);
    // Forgets the clips (tests that switch folders).
    void Reset();

private:
    AudioLibrary() = default;

    std::map<std::string, std::shared_ptr<const engine::AudioClip>, std::less<>> m_Clips;
    bool m_Made = false;
};

}  // namespace game::content
