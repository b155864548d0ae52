/*
 * Checks the object pool by the addresses and counts it gives back: which copy comes out next, in
 * what state, and which ones are dropped instead of reused. Every test builds its own Pooler on a
 * template and moves copies through Get and Free. A reused copy is the same object, so comparing
 * addresses tells it from a new one.
 */
#include "TrackFixture.h"

using namespace game;

using PoolerTest = TrackFixture;

TEST_F(PoolerTest, HandsOutTheStackThenNewCopiesAndTheLastFreedFirst) {
    Pooler pool(CoinTemplate(), 2);
    EXPECT_EQ(pool.freeCount(), 2u);

    engine::GameObject& a = pool.Get({1, 2, 3}, glm::quat(1, 0, 0, 0));
    engine::GameObject& b = pool.Get();
    EXPECT_EQ(pool.freeCount(), 0u);
    engine::GameObject& c = pool.Get();  // the stack is empty: a new copy
    EXPECT_NE(&a, &b);
    EXPECT_NE(&c, &a);
    EXPECT_NE(&c, &b);
    EXPECT_TRUE(a.activeSelf() && b.activeSelf() && c.activeSelf());
    EXPECT_EQ(a.transform().position(), glm::vec3(1, 2, 3));

    engine::GameObject& holder = world.CreateObject("Holder");
    b.SetParent(&holder);
    pool.Free(b);
    EXPECT_FALSE(b.activeSelf());
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(&pool.Get(), &b);
}

TEST_F(PoolerTest, CopiesGoneWithTheirSceneAreSkipped) {
    Pooler pool(CoinTemplate(), 2);
    engine::GameObject& kept = pool.Get();
    pool.Free(kept);
    // The freed copy lies on top of the stack when it is destroyed, so the next Get meets the dead
    // entry first and has to pass over it.
    world.Destroy(kept);
    Frames(1);
    engine::GameObject& next = pool.Get();
    EXPECT_FALSE(next.isDestroyed());
    EXPECT_TRUE(next.activeSelf());
}

namespace {

// Counts the wake-ups of the copies of a template.
struct Waking : engine::Component {
    static inline int s_Created = 0;

protected:
    void OnCreate() override { ++s_Created; }
};

}  // namespace

TEST_F(PoolerTest, WarmCopiesSleepUntilHandedOutAndComeOutScaledAndPlacedAsMade) {
    auto& made = world.System<engine::TemplateRegistry>().Register("Made", [](engine::GameObject& root) {
        root.AddComponent<Waking>();
        root.transform().SetLocalPosition({0, 2, 0});
        root.transform().SetLocalScale({2, 2, 2});
    });
    // The counter is static, so it is reset here, after the registration, to count only what the
    // pool does from now on.
    Waking::s_Created = 0;
    Pooler pool(made, 0);
    pool.Warm(3);
    EXPECT_EQ(pool.freeCount(), 3u);
    EXPECT_EQ(Waking::s_Created, 0) << "nothing of them woke";
    // Warm takes the number that should be waiting, not a number to add: three already cover two.
    pool.Warm(2);
    EXPECT_EQ(pool.madeCount(), 3u) << "warm enough already";

    // Out, shrunk on a mirrored parent, back: it comes out as the template makes it.
    engine::GameObject& copy = pool.Get({5, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(Waking::s_Created, 1);
    engine::GameObject& mirror = world.CreateObject("Mirror");
    mirror.transform().SetLocalScale({-1, 1, 1});
    copy.SetParent(&mirror, true);
    copy.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    pool.Free(copy);
    pool.Free(copy);  // twice by mistake
    // Two copies wait while this one is out; the first Free makes it three and the second must not
    // add it again, or two callers would share one object.
    EXPECT_EQ(pool.freeCount(), 3u);
    engine::GameObject& again = pool.GetAsMade();
    EXPECT_EQ(&again, &copy);
    EXPECT_EQ(again.transform().localScale(), glm::vec3(2.0f));
    EXPECT_EQ(again.transform().position(), glm::vec3(0, 2, 0));
    EXPECT_NE(&pool.Get(), &copy) << "freed twice, handed out once";
}

TEST_F(PoolerTest, CopiesOfARecipeTheTemplateReplacedAreNotHandedOutAgain) {
    auto& registry = world.System<engine::TemplateRegistry>();
    engine::Template& crate = registry.Register("Crate", [](engine::GameObject& root) { root.CreateChild("Old"); });
    Pooler pool(crate, 0);
    pool.Warm(2);
    // One copy is out and one waits when the recipe changes, so an old copy could come back by
    // either way: from the stack or through Free.
    engine::GameObject& out = pool.Get();
    registry.Register("Crate", [](engine::GameObject& root) { root.CreateChild("New"); });
    pool.Free(out);
    engine::GameObject& next = pool.Get();
    EXPECT_NE(next.FindChild("New"), nullptr);
    EXPECT_EQ(pool.freeCount(), 0u) << "the old copies went";
}
