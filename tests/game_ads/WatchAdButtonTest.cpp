/*
 * Checks how the watch-ad button turns the stored time of the last watched ad into a label and a
 * ready or blocked state. The fixture keeps the settings in a temporary folder and feeds the
 * button a clock that the tests move by hand, so an hour passes without waiting. A test writes a
 * time to the settings, runs two frames and reads the label.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "game/Ads/WatchAdButton.h"
#include "tests/support/TempFolder.h"

using namespace std::chrono_literals;
using game::WatchAdButton;

namespace {

struct WatchAd : ::testing::Test {
    tarnwick_test::TempFolder folder;
    engine::HeadlessGame game;
    WatchAdButton* watch = nullptr;
    engine::Button* button = nullptr;
    engine::Text* label = nullptr;
    // Whole seconds, as the stored form keeps them.
    WatchAdButton::Clock::time_point now = std::chrono::time_point_cast<std::chrono::seconds>(WatchAdButton::Clock::now());

    void SetUp() override {
        engine::Device::Instance().Configure(folder.Path());
        auto& object = game.world().CreateObject("WatchAd");
        button = &object.AddComponent<engine::Button>();
        label = &object.AddComponent<engine::Text>();
        watch = &object.AddComponent<WatchAdButton>();
        watch->watchAdButton = button;
        watch->cooldownText = label;
        // Reads the fixture's now at the moment of the call, so a test moves time by changing that
        // member.
        watch->clock = [this] { return now; };
    }
    // Shuts the device down while the temporary folder still exists, as members are destroyed
    // after TearDown.
    void TearDown() override { engine::Device::Instance().Shutdown(); }
};

}  // namespace

TEST_F(WatchAd, TheLabelShowsTheTimeLeftOrThatTheButtonIsReady) {
    struct Case {
        const char* name;
        std::optional<std::chrono::seconds> lastWatchedAgo;  // none: the stored text below
        std::string stored;
        std::string label;
        bool ready;
    };
    // The time left is the stored time plus 3600 s minus now. A watch 600 s ago leaves 3000 s,
    // shown as 00:50:00; one dated 7200 s ahead leaves 10800 s, shown as 03:00:00; exactly 3600 s
    // ago leaves 0 and counts as ready. Text that does not parse as a whole is treated like no
    // stored time.
    const Case cases[] = {
        {"nothing stored", std::nullopt, "", "Watch AD!", true},
        {"not a time", std::nullopt, "yesterday at noon", "Watch AD!", true},
        {"no such day", std::nullopt, "02/30/2024 10:00:00", "Watch AD!", true},
        {"trailing text", std::nullopt, "02/03/2024 10:00:00 PM", "Watch AD!", true},
        {"ten minutes ago", 600s, "", "00:50:00", false},
        {"a second short of the cooldown", 3599s, "", "00:00:01", false},
        {"the cooldown over", 3600s, "", "Watch AD!", true},
        // The device's clock set back two hours: it cools down until the stored time plus an hour.
        {"clock set back", -7200s, "", "03:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stored = c.lastWatchedAgo ? WatchAdButton::FormatTime(now - *c.lastWatchedAgo) : c.stored;
        engine::Device::Instance().Settings().SetString(WatchAdButton::LastWatchTimeKey, stored);
        game.Frames(2);  // physics steps refresh it
        EXPECT_EQ(label->text, c.label);
        EXPECT_EQ(button->interactable(), c.ready);
    }
}

TEST_F(WatchAd, ItTurnsReadyByItselfOnceTheCooldownHasPassed) {
    engine::Device::Instance().Settings().SetString(WatchAdButton::LastWatchTimeKey, WatchAdButton::FormatTime(now));
    game.Frames(2);
    EXPECT_FALSE(button->interactable());
    now += 3599s;
    game.Frames(2);
    EXPECT_EQ(label->text, "00:00:01");
    now += 1s;
    game.Frames(2);
    EXPECT_EQ(label->text, "Watch AD!");
    EXPECT_TRUE(button->interactable());
}

// The stored form keeps whole seconds, so a time with a fraction would not compare equal after the
// round trip.
TEST_F(WatchAd, AStoredTimeReadsBackToTheSecond) {
    const auto time = std::chrono::time_point_cast<std::chrono::seconds>(now);
    const auto parsed = WatchAdButton::ParseTime(WatchAdButton::FormatTime(time));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, time);
}
