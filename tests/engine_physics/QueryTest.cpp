#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

std::set<std::string> Names(std::span<Collider*> found) {
    std::set<std::string> names;
    for (Collider* collider : found) names.insert(collider->gameObject().name());
    return names;
}

glm::quat Turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }
const glm::quat k_NoTurn(1, 0, 0, 0);

}  // namespace

using Queries = PhysicsFixture;

// One solid obstacle and two trigger pickups in a row along the track, seen through
// different layer masks and trigger settings by every query.
TEST_F(Queries, LayerMasksAndTriggersDecideWhatEachQueryFinds) {
    Box("obstacle", {0, 0, 10}, glm::vec3(1), 9);
    Ball("coin", {0, 0, 12}, 0.5f, 8, true);
    Box("powerup", {0, 0, 14}, glm::vec3(1), 10, true);

    struct Case {
        uint32_t mask;
        TriggerQuery triggers;
        std::set<std::string> overlapping;
        std::string firstOnRay;
    };
    const Case cases[] = {
        {k_AllLayers, TriggerQuery::Include, {"obstacle", "coin", "powerup"}, "obstacle"},
        {k_AllLayers, TriggerQuery::Ignore, {"obstacle"}, "obstacle"},
        {1u << 8, TriggerQuery::Include, {"coin"}, "coin"},
        {(1u << 8) | (1u << 10), TriggerQuery::Include, {"coin", "powerup"}, "coin"},
        {(1u << 8) | (1u << 10), TriggerQuery::Ignore, {}, ""},
        {1u << 9, TriggerQuery::Include, {"obstacle"}, "obstacle"},
        {1u << 31, TriggerQuery::Include, {}, ""},
        {0, TriggerQuery::Include, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + (c.triggers == TriggerQuery::Ignore ? " no triggers" : ""));
        std::array<Collider*, 8> buffer{};
        int count = Physics::OverlapBox({0, 0, 12}, {1, 1, 3}, k_NoTurn, c.mask, buffer, c.triggers);
        EXPECT_EQ(Names(std::span(buffer).first(count)), c.overlapping);
        count = Physics::OverlapSphere({0, 0, 12}, 3.0f, c.mask, buffer, c.triggers);
        EXPECT_EQ(Names(std::span(buffer).first(count)), c.overlapping);
        EXPECT_EQ(Physics::CheckSphere({0, 0, 12}, 3.0f, c.mask, c.triggers), !c.overlapping.empty());

        RaycastHit hit;
        bool any = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.0f, c.mask, &hit, c.triggers);
        EXPECT_EQ(any ? hit.collider->gameObject().name() : "", c.firstOnRay);
    }
}

TEST_F(Queries, RaycastReportsTheNearestHit) {
    // Made far first, so that creation order cannot pass for distance order.
    Box("far", {0, 0, 30}, glm::vec3(2), 9);
    Box("near", {0, 0, 20}, glm::vec3(2), 9);
    auto& floor = Box("floor", {0, -0.5f, 0}, {10, 1, 100}, 9);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 5}, 100.0f, 1u << 9, &hit)) << "any length of direction";
    EXPECT_EQ(hit.collider->gameObject().name(), "near");
    EXPECT_FLOAT_EQ(hit.distance, 19.0f);
    EXPECT_EQ(hit.point, glm::vec3(0, 0, 19));
    EXPECT_EQ(hit.normal, glm::vec3(0, 0, -1));

    // The runner's shadow ray: from above the runner straight down.
    ASSERT_TRUE(Physics::Raycast({1, 1, 5}, {0, -1, 0}, hit, 100.0f, 1u << 9));
    EXPECT_EQ(hit.collider, &floor);
    EXPECT_FLOAT_EQ(hit.distance, 1.0f);
    EXPECT_EQ(hit.normal, glm::vec3(0, 1, 0));

    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 18.9f, 1u << 9)) << "short of the nearest";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 100.0f)) << "no direction";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, -1.0f)) << "negative reach";
    ASSERT_TRUE(Physics::Raycast({0, 0, 20}, {0, 0, 1}, hit, Physics::k_Infinity, 1u << 9)) << "from inside near";
    EXPECT_EQ(hit.collider->gameObject().name(), "far");
}

TEST_F(Queries, BufferBoundsAreKept) {
    for (int i = 0; i < 30; ++i) Ball("coin" + std::to_string(i), {0, 0, static_cast<float>(i)}, 0.25f, 8, true);

    // The span covers the first 20 slots; the slots after it must stay untouched.
    std::array<Collider*, 24> storage;
    Collider* const sentinel = reinterpret_cast<Collider*>(&storage);
    storage.fill(sentinel);
    std::span<Collider*> twenty(storage.data(), 20);
    EXPECT_EQ(Physics::OverlapBox({0, 0, 15}, {20, 1, 20}, k_NoTurn, 1u << 8, twenty), 20);
    EXPECT_TRUE(std::none_of(storage.begin(), storage.begin() + 20, [&](Collider* c) { return c == sentinel; }));
    EXPECT_TRUE(std::all_of(storage.begin() + 20, storage.end(), [&](Collider* c) { return c == sentinel; }));
    EXPECT_EQ(Names(twenty).size(), 20u) << "no collider twice";

    storage.fill(sentinel);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 1.1f, 1u << 8, twenty), 2) << "fewer hits than room";
    EXPECT_TRUE(std::all_of(storage.begin() + 2, storage.end(), [&](Collider* c) { return c == sentinel; }));

    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 100.0f, k_AllLayers, std::span<Collider*>()), 0);
}

// Every way a collider can be out of the game hides it from every query, and bringing it back
// makes it findable again.
TEST_F(Queries, ColliderOutOfTheGameIsNeverFound) {
    struct Case {
        const char* what;
        std::function<void(Collider&)> hide;
        std::function<void(Collider&)> restore;
    };
    const Case cases[] = {
        {"disabled", [](Collider& c) { c.SetEnabled(false); }, [](Collider& c) { c.SetEnabled(true); }},
        {"inactive object", [](Collider& c) { c.gameObject().SetActive(false); },
         [](Collider& c) { c.gameObject().SetActive(true); }},
        {"inactive parent", [](Collider& c) { c.gameObject().parent()->SetActive(false); },
         [](Collider& c) { c.gameObject().parent()->SetActive(true); }},
        {"destroy pending", [this](Collider& c) { world.Destroy(c.gameObject()); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& segment = world.CreateObject("segment");
        GameObject& object = segment.CreateChild("obstacle");
        object.transform().SetPosition({0, 0, 5});
        auto& collider = object.AddComponent<BoxCollider>();
        std::array<Collider*, 4> buffer{};
        auto seen = [&] {
            return Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f) || Physics::CheckSphere({0, 0, 5}, 0.2f) ||
                   Physics::OverlapBox({0, 0, 5}, glm::vec3(1), k_NoTurn, k_AllLayers, buffer) > 0 ||
                   Physics::OverlapSphere({0, 0, 5}, 1, k_AllLayers, buffer) > 0;
        };
        ASSERT_TRUE(seen());
        c.hide(collider);
        EXPECT_FALSE(seen());
        if (c.restore) {
            c.restore(collider);
            EXPECT_TRUE(seen()) << "back again";
        }
        world.Destroy(segment);
        Step();
        EXPECT_FALSE(seen());
    }
}

// Queries see placements made a moment ago, without waiting for a physics step: the segment
// spawner places obstacles and tests the lanes in the same frame.
TEST_F(Queries, MovedCollidersAreFoundAtTheirNewPlace) {
    auto& obstacle = Box("obstacle", {0, 0, 0}, glm::vec3(1), 9);
    auto blockedAt = [](glm::vec3 p) { return Physics::CheckSphere(p, 0.4f, 1u << 9); };
    ASSERT_TRUE(blockedAt({0, 0, 0}));

    obstacle.transform().SetPosition({1.5f, 0, 40});
    EXPECT_FALSE(blockedAt({0, 0, 0}));
    EXPECT_TRUE(blockedAt({1.5f, 0, 40}));

    // The floating origin moves the segment; what sits on it moves along.
    GameObject& segment = world.CreateObject("segment");
    obstacle.gameObject().SetParent(&segment);
    segment.transform().SetPosition({0, 0, -100});
    EXPECT_TRUE(blockedAt({1.5f, 0, -60}));
    EXPECT_FALSE(blockedAt({1.5f, 0, 40}));

    // Turned a quarter, a long box reaches across instead of along.
    obstacle.SetSize({1, 1, 6});
    EXPECT_TRUE(blockedAt({1.5f, 0, -58}));
    segment.transform().SetRotation(Turn(90, {0, 1, 0}));
    // The obstacle's world place turns about the segment's origin at (0, 0, -100).
    glm::vec3 place = obstacle.transform().position();
    EXPECT_TRUE(blockedAt(place + glm::vec3(2.5f, 0, 0)));
    EXPECT_FALSE(blockedAt(place + glm::vec3(0, 0, 2.5f)));

    // A scaled parent scales the shape; a new centre shifts it.
    segment.transform().SetLocalScale(glm::vec3(2));
    EXPECT_TRUE(blockedAt(place * 2.0f - glm::vec3(0, 0, -100) + glm::vec3(5.5f, 0, 0)));
    obstacle.SetCenter({0, 10, 0});
    EXPECT_FALSE(blockedAt(obstacle.transform().position()));
    EXPECT_TRUE(blockedAt(obstacle.transform().position() + glm::vec3(0, 20, 0)));
}

TEST_F(Queries, SphereAndTurnedBoxAreTestedExactlyNotByTheirBounds) {
    auto& ball = Ball("ball", {0, 0, 0}, 1.0f);
    // Inside the sphere's bounding box, outside the sphere.
    EXPECT_FALSE(Physics::CheckSphere({0.9f, 0.9f, 0.9f}, 0.1f));
    EXPECT_TRUE(Physics::CheckSphere({0.6f, 0.6f, 0.0f}, 0.1f));
    ball.gameObject().transform().SetLocalScale({1, 3, 1});
    EXPECT_TRUE(Physics::CheckSphere({2.8f, 0, 0}, 0.1f)) << "a sphere grows with its largest scale";

    // The magnet's box turned with the runner: a coin beside the turned box is not taken.
    Ball("coin", {20, 0, 10}, 0.25f, 8, true);
    std::array<Collider*, 20> buffer{};
    EXPECT_EQ(Physics::OverlapBox({0, 0, 10}, {20, 1, 1}, k_NoTurn, 1u << 8, buffer), 1);
    EXPECT_EQ(Physics::OverlapBox({0, 0, 10}, {20, 1, 1}, Turn(30, {0, 1, 0}), 1u << 8, buffer), 0);
}
