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

TEST(Transform, StaleSubtreesStillQueueTheirWatchedObjectsAndVersionsGrowAcrossReparenting) {
    World world;
    std::vector<GameObject*> moved;
    Transform::TakeChangedWatched(moved);
    // A deep tree nobody reads the placement of: after the first move everything under the
    // root is stale, and later moves must still reach the watched leaf and every version.
    GameObject& runner = world.CreateObject("runner");
    GameObject& body = runner.CreateChild("body");
    GameObject& hand = body.CreateChild("hand");
    GameObject& coin = world.CreateObject("coin");
    coin.transform().AddChangeWatch();
    coin.SetParent(&hand, false);
    runner.transform().Translate({0, 0, 1});
    Transform::TakeChangedWatched(moved);
    ASSERT_EQ(moved, (std::vector<GameObject*>{&coin}));

    const uint64_t handVersion = hand.transform().changeVersion();
    runner.transform().Translate({0, 0, 1});  // the subtree is stale already
    EXPECT_GT(hand.transform().changeVersion(), handVersion);
    Transform::TakeChangedWatched(moved);
    EXPECT_EQ(moved, (std::vector<GameObject*>{&coin}));
    EXPECT_FLOAT_EQ(coin.transform().position().z, 2.0f);

    // Taken off the runner, the coin is no longer reached by its moves but by its new parent's;
    // its version keeps growing although its new parent has changed far less.
    GameObject& segment = world.CreateObject("segment");
    for (int i = 0; i < 5; ++i) runner.transform().Translate({0, 0, 1});
    const uint64_t coinVersion = coin.transform().changeVersion();
    coin.SetParent(&segment, true);
    EXPECT_GT(coin.transform().changeVersion(), coinVersion);
    Transform::TakeChangedWatched(moved);
    runner.transform().Translate({0, 0, 1});
    Transform::TakeChangedWatched(moved);
    EXPECT_TRUE(moved.empty());
    segment.transform().Translate({0, 0, -100});
    Transform::TakeChangedWatched(moved);
    EXPECT_EQ(moved, (std::vector<GameObject*>{&coin}));

    coin.transform().RemoveChangeWatch();
    segment.transform().Translate({0, 0, 1});
    Transform::TakeChangedWatched(moved);
    EXPECT_TRUE(moved.empty());
}
