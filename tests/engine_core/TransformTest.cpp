#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "engine/core/World.h"

using namespace engine;

namespace {
void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST(Transform, WorldPlacementFollowsParentsAndReparentingKeepsIt) {
    World world;
    GameObject& segment = world.CreateObject("segment");
    GameObject& coin = segment.CreateChild("coin");
    segment.transform().SetLocalPosition({0, 0, 100});
    segment.transform().SetLocalRotation(glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0)));
    coin.transform().SetLocalPosition({0, 0, 10});
    // Turned a quarter about y, the child's forward offset points along +x.
    ExpectNear(coin.transform().position(), {10, 0, 100});
    ExpectNear(coin.transform().forward(), {1, 0, 0});
    ExpectNear(segment.transform().InverseTransformPoint(coin.transform().position()), {0, 0, 10});

    uint64_t version = coin.transform().changeVersion();
    segment.transform().Translate({0, 0, -100});  // the floating origin moves the root back
    EXPECT_GT(coin.transform().changeVersion(), version);
    ExpectNear(coin.transform().position(), {10, 0, 0});

    coin.SetParent(nullptr);
    ExpectNear(coin.transform().position(), {10, 0, 0});
    EXPECT_EQ(coin.parent(), nullptr);
    GameObject& runner = world.CreateObject("runner");
    runner.transform().SetPosition({5, 0, 0});
    coin.SetParent(&runner, false);
    ExpectNear(coin.transform().position(), {15, 0, 0});
    EXPECT_THROW(runner.SetParent(&coin), std::invalid_argument);
}

TEST(Transform, ChangeFeedQueuesEachWatchedObjectOnceUntilDrained) {
    World world;
    std::vector<GameObject*> moved;
    Transform::TakeChangedWatched(moved);
    GameObject& segment = world.CreateObject("segment");
    GameObject& obstacle = segment.CreateChild("obstacle");
    GameObject& unwatched = world.CreateObject("scenery");
    obstacle.transform().AddChangeWatch();

    segment.transform().Translate({0, 0, -100});  // a parent's move reaches the watched child
    obstacle.transform().SetLocalPosition({1, 0, 0});
    unwatched.transform().SetLocalPosition({5, 0, 0});
    Transform::TakeChangedWatched(moved);
    EXPECT_EQ(moved, (std::vector<GameObject*>{&obstacle}));

    Transform::TakeChangedWatched(moved);
    EXPECT_TRUE(moved.empty());
    obstacle.transform().SetLocalPosition({2, 0, 0});
    world.Destroy(segment);
    world.FlushDestroyed();
    Transform::TakeChangedWatched(moved);
    EXPECT_TRUE(moved.empty()) << "a destroyed object is not handed out";
}
