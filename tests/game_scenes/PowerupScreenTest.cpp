/*
 * Follows one power-up from pickup to its end, and a second one cut short by leaving the run. The
 * runner's list of consumables and the icons on the run screen are checked side by side, since
 * both must fill and empty together.
 */
#include <gtest/gtest.h>

#include "engine/harness/HeadlessGame.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Consumable/PowerupIcon.h"
#include "game/Tracks/TrackManager.h"
#include "game/GameManager/GameState.h"
#include "game/scenes/MainScene.h"

using namespace game;

namespace {

// The live icons under the run screen's power-up zone.
std::vector<PowerupIcon*> Icons(const engine::HeadlessGame& game) {
    std::vector<PowerupIcon*> icons;
    // No zone gives an empty list. A destroyed icon may still hang under its parent, so it is left
    // out.
    if (engine::GameObject* zone = game.Find("RunCanvas/WholeUI/PowerupZone"))
        for (const auto& child : zone->children())
            if (PowerupIcon* icon = child->GetComponent<PowerupIcon>(); icon && !child->isDestroyed()) icons.push_back(icon);
    return icons;
}

}  // namespace

TEST(PowerupScreen, APowerUpPickedUpShowsItsIconAndTimeLeftUntilItEndsOrThePlayerLeavesTheRun) {
    engine::HeadlessGame game;
    game.SetBuildList({scenes::MainScene::Recipe({nullptr, nullptr, 4, false})});
    ASSERT_TRUE(game.LoadScene("Main"));
    ASSERT_TRUE(scenes::MainScene::StartRun(game.world()));
    game.Seconds(4.0);
    auto* runner = game.Get<CharacterInputController>("CharacterSlot");
    ASSERT_NE(runner, nullptr);
    // With the track halted, nothing else laid on it can reach the runner and add a second
    // power-up.
    game.Get<TrackManager>("TrackManager")->StopMove();

    // The scene loaded the catalogue: the magnet the track would lay, put where the runner is.
    engine::Template* magnetTemplate = ConsumableDatabase::GetConsumbale(ConsumableType::COIN_MAG);
    ASSERT_NE(magnetTemplate, nullptr);
    // Placed right on the runner's collider, so the pickup goes through the ordinary collision
    // within the next frames.
    auto& magnet = *magnetTemplate->Instantiate(runner->characterCollider->transform().position(), glm::quat(1, 0, 0, 0))
                        .GetComponent<Consumable>();
    game.Frames(2);
    ASSERT_EQ(runner->consumables().size(), 1u);
    std::vector<PowerupIcon*> icons = Icons(game);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0]->linkedConsumable.Get(), &magnet);
    EXPECT_EQ(icons[0]->icon->sprite, "magnet");
    const float full = icons[0]->slider->value();
    // Not exactly 1, because some of its time has already run.
    EXPECT_GT(full, 0.9f);
    game.Seconds(magnet.duration / 2.0f);
    EXPECT_NEAR(icons[0]->slider->value(), 0.5f, 0.02f);


    // Past its time: gone, icon and all.
    game.Seconds(magnet.duration / 2.0f + 0.1f);
    // From here on neither magnet nor the old icon pointers may be used.
    EXPECT_TRUE(runner->consumables().empty());
    EXPECT_TRUE(Icons(game).empty());

    // Another one, and the player leaves the run: no power-up and no icon outlives it.
    magnetTemplate->Instantiate(runner->characterCollider->transform().position(), glm::quat(1, 0, 0, 0));
    game.Frames(2);
    ASSERT_EQ(Icons(game).size(), 1u);
    game.Get<GameState>("GameManager")->QuitToLoadout();
    // The clearing up is checked after one more frame.
    game.Frames(1);
    EXPECT_TRUE(runner->consumables().empty());
    EXPECT_TRUE(Icons(game).empty());
    EXPECT_FALSE(runner->powerupSource->isPlaying());
}
