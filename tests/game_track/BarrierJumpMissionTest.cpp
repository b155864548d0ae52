// The barrier-jump mission against the real run: the track manager's box query through the
// engine's physics, with colliders placed under the jumping runner.
#include "TrackFixture.h"

#include <functional>
#include <type_traits>

#include "engine/physics/BoxCollider.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Missions/BarrierJumpMission.h"
#include "game/Obstacles/AllLaneObstacle.h"
#include "game/Obstacles/SimpleBarricade.h"
#include "game/Tracks/TrackManager.h"
#include "game/World/Layers.h"

using namespace game;

namespace {

using TestBarrier = AllLaneObstacle;
using TestBarricade = SimpleBarricade;

struct BarrierJumpMissionTest : RunFixture {
    BarrierJumpMissionTest() : RunFixture(3, true) {}

    // A box collider on `layer`, its top `depth` below the runner's root and `side` to its side.
    template <class Kind>
    engine::GameObject& Place(int layer, float side = 0.0f, float depth = 0.5f) {
        world.BeginAssembly();
        engine::GameObject& object = world.CreateObject("Below");
        object.SetLayer(layer);
        object.AddComponent<engine::BoxCollider>().SetSize({0.5f, 0.5f, 0.5f});
        if constexpr (!std::is_void_v<Kind>) object.AddComponent<Kind>();
        world.EndAssembly();
        object.transform().SetPosition(track().runnerRootPosition() + glm::vec3(side, -depth - 0.25f, 0.0f));
        return object;
    }
};

}  // namespace

TEST_F(BarrierJumpMissionTest, OnlyABarrierOnTheObstacleLayerUnderAJumpCountsAndOnlyOnce) {
    BarrierJumpMission mission;
    mission.max = 20;
    mission.RunStart(track());
    runner().Jump();
    ASSERT_TRUE(track().isJumping());

    struct Case {
        const char* name;
        std::function<engine::GameObject&()> place;
        float counted;
    };
    const Case cases[] = {
        {"a barrier under the jump", [&]() -> engine::GameObject& { return Place<TestBarrier>(Layers::k_Obstacle); }, 1},
        {"another kind of obstacle", [&]() -> engine::GameObject& { return Place<TestBarricade>(Layers::k_Obstacle); }, 0},
        {"a plain collider on the obstacle layer", [&]() -> engine::GameObject& { return Place<void>(Layers::k_Obstacle); }, 0},
        {"a barrier on the pickup layer", [&]() -> engine::GameObject& { return Place<TestBarrier>(Layers::k_Pickups); }, 0},
        {"a barrier two lanes aside", [&]() -> engine::GameObject& { return Place<TestBarrier>(Layers::k_Obstacle, 2.0f); }, 0},
        {"a barrier far below", [&]() -> engine::GameObject& { return Place<TestBarrier>(Layers::k_Obstacle, 0.0f, 5.0f); }, 0},
        {"the next barrier", [&]() -> engine::GameObject& { return Place<TestBarrier>(Layers::k_Obstacle); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject& below = c.place();
        const float before = mission.progress;
        for (int frame = 0; frame < 3; ++frame) mission.Update(track());  // it stays under for a while
        EXPECT_EQ(mission.progress - before, c.counted);
        below.SetActive(false);
    }
    EXPECT_EQ(mission.progress, 2.0f);

    // On the ground the same barrier counts nothing.
    runner().StopJumping();
    engine::GameObject& under = Place<TestBarrier>(Layers::k_Obstacle);
    mission.Update(track());
    EXPECT_EQ(mission.progress, 2.0f);
    under.SetActive(false);
}

namespace {

// A real run whose runner is hit by what it does not clear.
struct BarrierJumpOnTheTrackTest : RunFixture {
    BarrierJumpOnTheTrackTest() : RunFixture(8, true, false) {}
};

}  // namespace

// The game's own templates on the road: only a jump that clears the beam across all lanes
// counts, through the track's box query and the engine's physics.
TEST_F(BarrierJumpOnTheTrackTest, AJumpOverTheBeamAcrossAllLanesCountsAndNothingElseDoes) {
    BarrierJumpMission mission;
    mission.max = 20;
    mission.RunStart(track());
    struct Case {
        const char* obstacle;
        bool jump;  // else a slide
        float counted;
    };
    const Case cases[] = {{"LowBeam", true, 1}, {"Barricade", true, 0}, {"HighBar", false, 0}, {"LowBeam", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obstacle);
        const engine::Transform& root = runner().transform();
        engine::GameObject& obstacle = world.System<engine::TemplateRegistry>().Find(c.obstacle)->Instantiate(
            root.position() + root.forward() * 8.0f, root.rotation());
        auto ahead = [&] { return glm::dot(obstacle.transform().position() - root.position(), root.forward()); };
        const float before = mission.progress;
        bool moved = false;
        while (ahead() > -2.0f && track().isMoving()) {
            const float jumpHalf = runner().jumpLength * (1.0f + track().speedRatio()) * 0.5f;
            if (!moved && c.jump && ahead() <= jumpHalf) moved = true, runner().Jump();
            if (!moved && !c.jump && ahead() <= 1.0f) moved = true, runner().Slide();
            Frames(1);
            mission.Update(track());
        }
        ASSERT_TRUE(track().isMoving()) << "the runner got past";
        EXPECT_EQ(mission.progress - before, c.counted);
        world.Destroy(obstacle);
        Frames(30);
    }
}
