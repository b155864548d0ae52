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
    world.Destroy(kept);
    Frames(1);
    engine::GameObject& next = pool.Get();
    EXPECT_FALSE(next.isDestroyed());
    EXPECT_TRUE(next.activeSelf());
}
