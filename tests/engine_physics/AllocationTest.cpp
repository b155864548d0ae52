/*
 * Checks that a warmed-up physics world allocates nothing. The global operator new is replaced by
 * one that counts, and a runner is driven past a row of coins for one lap, so that storage which
 * grows on demand has grown. The same lap is then repeated with the count compared before and
 * after. ContactCounter shows that the second lap met as many contacts as the first.
 */
#include <array>
#include <cstdlib>
#include <new>

#include "PhysicsFixture.h"

// Counts every allocation the test program makes; only the test below looks at the count.
namespace {
size_t g_Allocations = 0;
}

void* operator new(size_t size) {
    ++g_Allocations;
    // malloc(0) may return null without having failed, so a zero size asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace engine;

namespace {

class ContactCounter : public Component {
public:
    int contacts = 0;

protected:
    void OnTriggerEnter(Collider&) override { ++contacts; }
};

}  // namespace

using Allocation = PhysicsFixture;

// Once warmed up, physics steps and queries run without touching the heap, contacts included.
TEST_F(Allocation, WarmStepsAndQueriesDoNotAllocate) {
    auto& runner = Box("runner", {0, 0.5f, 0}, {0.6f, 1, 0.6f}, 0, true);
    auto& counter = runner.gameObject().AddComponent<ContactCounter>();
    for (int i = 0; i < 200; ++i) Ball("coin", {0, 0.5f, 0.5f * i}, 0.25f, 8, true);
    for (int i = 0; i < 50; ++i) Box("barrier", {1.5f, 0.5f, 2.0f * i}, {1, 1, 0.3f}, 9);
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    std::array<Collider*, 20> buffer{};
    RaycastHit hit;

    auto lap = [&] {
        for (int step = 0; step < 400; ++step) {
            // 400 steps of 0.25 take the runner from 0 to 99.75, just past the last coin at 0.5 *
            // 199 = 99.5.
            runner.transform().SetPosition({0, 0.5f, 0.25f * step});
            physics.FixedStep();
            Physics::OverlapBox(runner.transform().position(), {20, 1, 1}, glm::quat(1, 0, 0, 0), 1u << 8, buffer);
            Physics::CheckSphere({1.5f, 0.5f, 0.25f * step}, 0.4f, 1u << 9);
            Physics::Raycast(runner.transform().position() + glm::vec3(0, 1, 0), {0, -1, 0}, 100.0f, 1u << 9, &hit);
        }
    };
    lap();
    int firstLap = counter.contacts;
    size_t before = g_Allocations;
    lap();
    EXPECT_EQ(g_Allocations - before, 0u);
    EXPECT_EQ(counter.contacts, 2 * firstLap) << "the second lap meets the same pickups again";
    EXPECT_GT(firstLap, 150);
}
