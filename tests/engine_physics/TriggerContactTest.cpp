#include <string>
#include <utility>
#include <vector>

#include "PhysicsFixture.h"

using namespace engine;
using Entries = std::vector<std::string>;

using TriggerContacts = PhysicsFixture;

// The runner's trigger box runs down a lane past a coin (trigger) and a barrier (solid).
TEST_F(TriggerContacts, EachContactFiresOnceOnBothSidesWhenItBegins) {
    auto& runner = Box("runner", {0, 0.5f, 0}, {0.6f, 1, 0.6f}, 0, true);
    Log(runner);
    Log(Ball("coin", {0, 0.5f, 3}, 0.25f, 8, true));
    Log(Box("barrier", {0, 0.5f, 6}, {2, 1, 0.2f}, 9));

    for (int step = 0; step < 50; ++step) {
        runner.transform().Translate({0, 0, 0.2f});
        Step();
    }
    EXPECT_EQ(contacts, (Entries{"runner<-coin", "coin<-runner", "runner<-barrier", "barrier<-runner"}));
}

TEST_F(TriggerContacts, PersistingContactIsQuietAndANewOverlapFiresAgain) {
    auto& runner = Box("runner", {0, 0, 0}, glm::vec3(1), 0, true);
    Log(runner);
    Box("pickup", {0, 0, 0.5f}, glm::vec3(1), 8);
    Step();
    ASSERT_EQ(contacts, (Entries{"runner<-pickup"}));

    // Moving about while still touching is the same contact.
    for (int step = 0; step < 5; ++step) {
        runner.transform().Translate({0, 0, 0.05f});
        Step();
    }
    EXPECT_EQ(contacts.size(), 1u);

    runner.transform().SetPosition({0, 0, -5});
    Step();
    runner.transform().SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(contacts, (Entries{"runner<-pickup", "runner<-pickup"}));

    // Leaving the world ends a contact too: disabled and enabled again in place, it fires again.
    runner.SetEnabled(false);
    Step();
    runner.SetEnabled(true);
    Step();
    EXPECT_EQ(contacts.size(), 3u);
}

TEST_F(TriggerContacts, TwoSolidCollidersNeverReportContact) {
    auto& a = Box("a", {0, 0, 0});
    Log(a);
    Log(Box("b", {0.5f, 0, 0}));
    Step();
    a.transform().Translate({0.1f, 0, 0});
    Step();
    EXPECT_TRUE(contacts.empty());

    // Made a trigger while overlapping, the pair starts a contact.
    a.SetIsTrigger(true);
    Step();
    EXPECT_EQ(contacts, (Entries{"a<-b", "b<-a"}));
}

// Whichever side moves, or when both move together (a magnetised coin carried with the
// runner), a contact starts once and then holds.
TEST_F(TriggerContacts, ContactIsFoundWhicheverSideMoves) {
    auto& runner = Box("runner", {0, 0, 0}, glm::vec3(1), 0, true);
    Log(runner);
    auto& patrol = Box("patrol", {5, 0, 0}, glm::vec3(1), 9);
    Step();
    for (int step = 0; step < 10; ++step) {
        patrol.transform().Translate({-0.5f, 0, 0});
        Step();
    }
    EXPECT_EQ(contacts, (Entries{"runner<-patrol"}));

    auto& coin = Ball("coin", {0, 3, 0}, 0.25f, 8, true);
    coin.gameObject().SetParent(&runner.gameObject());
    coin.transform().SetLocalPosition({0, 0.3f, 0});
    for (int step = 0; step < 10; ++step) {
        runner.transform().Translate({0, 0, 0.3f});
        Step();
    }
    EXPECT_EQ(contacts, (Entries{"runner<-patrol", "runner<-coin"}));
}

TEST_F(TriggerContacts, CollidersRemovedByACallbackGetNoFurtherContacts) {
    auto& runner = Box("runner", {0, 0, 0}, glm::vec3(1), 0, true);
    auto& log = Log(runner);
    auto& first = Ball("coin1", {0, 0, 0.2f}, 0.25f, 8, true);
    auto& second = Ball("coin2", {0, 0, -0.2f}, 0.25f, 8, true);
    auto& third = Box("barrier", {0, 0, 0.4f}, glm::vec3(1), 9);
    Log(first);
    Log(second);
    Log(third);
    // The first contact the runner sees takes all three pickups out of the game, each a
    // different way; whichever comes first, nothing more is delivered.
    Handle<Collider> a(&first), b(&second), c(&third);
    bool done = false;
    log.onEnter = [&](Collider&) {
        if (std::exchange(done, true)) return;
        if (a) world.Destroy(a->gameObject());
        if (b) b->gameObject().SetActive(false);
        if (c) c->SetEnabled(false);
    };
    Step();
    ASSERT_EQ(contacts.size(), 1u) << contacts.size();
    EXPECT_EQ(contacts[0].substr(0, 8), "runner<-");
    Step();
    EXPECT_EQ(contacts.size(), 1u);
}

TEST_F(TriggerContacts, SceneUnloadedFromACallbackIsSafe) {
    world.SetBuildList({{"Main", [](Scene&) {}}});
    ASSERT_TRUE(world.LoadSceneNow("Main"));
    auto& runner = Box("runner", {0, 0, 0}, glm::vec3(1), 0, true);
    world.DontDestroyOnLoad(runner.gameObject());
    auto& log = Log(runner);
    for (int i = 0; i < 4; ++i) Log(Ball("coin" + std::to_string(i), {0, 0, 0.1f * i}, 0.25f, 8, true));
    // Unloading frees the pickups at once, while their contacts still wait to be delivered.
    bool done = false;
    log.onEnter = [&](Collider&) {
        if (!std::exchange(done, true)) world.UnloadSceneNow("Main");
    };
    Step();
    EXPECT_EQ(contacts, (Entries{"runner<-coin0"}));
    EXPECT_EQ(world.FindSystem<PhysicsWorld>()->colliderCount(), 1u);
    Step();
    EXPECT_EQ(contacts.size(), 1u);
}
