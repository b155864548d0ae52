#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

// A menu button that gives 5 premium for a rewarded ad, at most once per cooldown (an hour),
// and shows the time left while it cools down. The time of the last reward is kept in the
// stored settings under "LastWatchTime", as local time.
class WatchAdButton : public engine::Component {
public:
    using Clock = std::chrono::system_clock;

    static constexpr const char* LastWatchTimeKey = "LastWatchTime";
    static constexpr int k_Reward = 5;

    // Interactable with "Watch AD!" once the cooldown is over, else the time left.
    void Refresh();
    void OnClick();
    // The reward handler: only ever called for an earned reward.
    void OnRewarded();
    // The reward itself: 5 premium saved to the profile and the time noted. Given even when
    // the button is gone by the time the ad ends, since the player did watch it.
    static void GiveReward(Clock::time_point now);

    // The stored form of a local date and time, "MM/dd/yyyy HH:mm:ss", and back; a text
    // that is not one reads as nothing.
    static std::string FormatTime(Clock::time_point time);
    static std::optional<Clock::time_point> ParseTime(const std::string& text);
    // "hh:mm:ss" of a time left (hours past 99 are written in full).
    static std::string FormatRemaining(std::chrono::seconds left);

    // Configuration.
    engine::Handle<engine::Button> watchAdButton;
    engine::Handle<engine::Text> cooldownText;
    std::chrono::seconds cooldownDuration{std::chrono::hours(1)};
    std::function<Clock::time_point()> clock;  // null: the device's clock

protected:
    void OnStart() override;
    void OnFixedUpdate() override { Refresh(); }

private:
    Clock::time_point Now() const { return clock ? clock() : Clock::now(); }
};

}  // namespace game
