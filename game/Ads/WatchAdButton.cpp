/*
 * Runs a rewarded-ad button whose state is worked out afresh from the stored time of the last
 * reward. OnClick asks AdsManager for the ad, the earned reward comes back through OnRewarded to
 * GiveReward, which stores the time, and Refresh then locks the button and counts down. Since
 * Refresh reads the settings on each call, the cooldown outlasts the scene and the process.
 */
#include "game/Ads/WatchAdButton.h"

#include <cstdio>
#include <ctime>

#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "game/Ads/AdsManager.h"
#include "game/PlayerData/PlayerData.h"

namespace game {

void WatchAdButton::OnStart() {
    engine::Handle<WatchAdButton> self = this;
    if (engine::Button* button = watchAdButton.Get())
        button->onClick.AddListener([self] {
            if (WatchAdButton* watch = self.Get()) watch->OnClick();
        });
    Refresh();
}

std::string WatchAdButton::FormatTime(Clock::time_point time) {
    const std::time_t seconds = Clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::optional<WatchAdButton::Clock::time_point> WatchAdButton::ParseTime(const std::string& text) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char rest = 0;
    // The extra %c catches trailing text: "03/09/2024 14:05:07" fills six fields, while the same
    // text with an "x" after it fills seven and is refused.
    if (std::sscanf(text.c_str(), "%2d/%2d/%4d %2d:%2d:%2d%c", &month, &day, &year, &hour, &minute, &second, &rest) != 6)
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || hour > 23 || minute > 59 || second > 60 ||
        hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    std::tm local{};
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_year = year - 1900;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    const std::tm asked = local;
    const std::time_t seconds = std::mktime(&local);
    // mktime moves a 31 April into May: that was no date.
    if (seconds == static_cast<std::time_t>(-1) || local.tm_mday != asked.tm_mday || local.tm_mon != asked.tm_mon)
        return std::nullopt;
    return Clock::from_time_t(seconds);
}

std::string WatchAdButton::FormatRemaining(std::chrono::seconds left) {
    const long long total = std::max<long long>(left.count(), 0);
    char text[80];
    // For 3725 s: 3725 / 3600 is 1, 3725 / 60 % 60 is 62 % 60 = 2, and 3725 % 60 is 5, giving
    // "01:02:05".
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

void WatchAdButton::Refresh() {
    const std::string stored = engine::Device::Instance().Settings().GetString(LastWatchTimeKey);
    const std::optional<Clock::time_point> last = ParseTime(stored);
    engine::Button* button = watchAdButton.Get();
    engine::Text* label = cooldownText.Get();
    // Nothing stored, or nothing readable: the button is ready.
    const auto elapsed = last ? std::chrono::duration_cast<std::chrono::seconds>(Now() - *last) : cooldownDuration;
    if (elapsed >= cooldownDuration) {
        if (button) button->SetInteractable(true);
        // Refresh runs on every fixed update, so the label is written only when its text changes.
        if (label && label->text != "Watch AD!") label->text = "Watch AD!";
        return;
    }
    if (button) button->SetInteractable(false);
    const std::string remaining = FormatRemaining(cooldownDuration - elapsed);
    if (label && label->text != remaining) label->text = remaining;
}

void WatchAdButton::OnClick() {
    AdsManager* ads = AdsManager::Instance();
    if (!ads) {
        engine::Log::Warning("No ads in this scene: the rewarded ad cannot be shown.");
        return;
    }
    engine::Handle<WatchAdButton> self = this;
    ads->ShowRewardedAd([self] {
        if (WatchAdButton* watch = self.Get())
            watch->OnRewarded();
        else
            GiveReward(Clock::now());
    });
}

void WatchAdButton::OnRewarded() {
    GiveReward(Now());
    // Follows GiveReward, so that it reads the new time and locks the button at once.
    Refresh();
}

void WatchAdButton::GiveReward(Clock::time_point now) {
    if (PlayerData* profile = PlayerData::instance()) {
        profile->gameData.premium += k_Reward;
        profile->Save();
    } else {
        engine::Log::Warning("The ad's reward has no profile to go to.");
    }
    auto& settings = engine::Device::Instance().Settings();
    // Written with or without a profile, so the cooldown starts either way.
    settings.SetString(LastWatchTimeKey, FormatTime(now));
    settings.Save();
}

}  // namespace game
