/*
 * Checks the per-type lists of live components that a world keeps, and the searches that can reach
 * beyond them. Components enter and leave a list as they or their objects are switched on,
 * switched off or destroyed, and the test component notes from inside its own hooks whether it is
 * listed. The order within a list is not fixed, so the tests compare sorted copies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// A listed type, a subclass that joins its list, and one that is not listed at all.
class Beacon : public Component {
public:
    using ListedAs = Beacon;
    bool disableOnEnable = false;
    // Both flags start at the opposite of what the tests expect, so a hook that never ran cannot
    // pass for one that saw the right list.
    bool listedDuringEnable = false;
    bool listedDuringDisable = true;

protected:
    // Looks itself up before it may disable itself, since disabling takes it off the list.
    void OnEnable() override {
        const auto live = World::Current().Components<Beacon>();
        listedDuringEnable = std::find(live.begin(), live.end(), this) != live.end();
        if (disableOnEnable) SetEnabled(false);
    }
    void OnDisable() override {
        const auto live = World::Current().Components<Beacon>();
        listedDuringDisable = std::find(live.begin(), live.end(), this) != live.end();
    }
};

// Inherits ListedAs from Beacon, so it goes into Beacon's list and not one of its own.
class BlinkingBeacon : public Beacon {};

// Has no ListedAs, so adding one must leave the beacons' list unchanged.
class Plain : public Component {};

struct ComponentLists : ::testing::Test {
    World world;
    Engine engine{world};
    void SetUp() override { Time::Reset(); }

    // Copies the entries out before sorting, so the world's own list keeps its order.
    std::vector<Beacon*> Live() const {
        const auto view = world.Components<Beacon>();
        std::vector<Beacon*> live(view.begin(), view.end());
        std::sort(live.begin(), live.end());
        return live;
    }
    static std::vector<Beacon*> Sorted(std::vector<Beacon*> beacons) {
        std::sort(beacons.begin(), beacons.end());
        return beacons;
    }
};

}  // namespace

TEST_F(ComponentLists, AListHoldsExactlyTheLiveComponentsOfItsTypeAndItsSubclasses) {
    EXPECT_TRUE(world.Components<Beacon>().empty()) << "no list before the first one";
    GameObject& parent = world.CreateObject("parent");
    Beacon& a = parent.AddComponent<Beacon>();
    Beacon& b = parent.CreateChild("child").AddComponent<BlinkingBeacon>();
    Beacon& c = world.CreateObject("other").AddComponent<Beacon>();
    world.CreateObject("plain").AddComponent<Plain>();
    EXPECT_EQ(Live(), Sorted({&a, &b, &c}));

    a.SetEnabled(false);  // the first entry leaves: the last moves into its place
    EXPECT_EQ(Live(), Sorted({&b, &c}));
    parent.SetActive(false);  // the child's beacon goes with its parent
    EXPECT_EQ(Live(), Sorted({&c}));
    // The component's own switch and its object's are separate: both must be on, so a stays out
    // until the parent is active again.
    a.SetEnabled(true);
    EXPECT_EQ(Live(), Sorted({&c})) << "enabled on an inactive object is not live";
    parent.SetActive(true);
    EXPECT_EQ(Live(), Sorted({&a, &b, &c}));

    // c stays listed until the step ends the frame. Destroying the parent also takes a and,
    // through the child, b, so that one step empties the list.
    world.Destroy(c);
    EXPECT_EQ(Live().size(), 3u) << "a destroy waits for the end of the frame";
    world.Destroy(parent);
    engine.Step();
    EXPECT_TRUE(Live().empty());
}

TEST_F(ComponentLists, AComponentIsListedFromBeforeItsEnableUntilBeforeItsDisable) {
    // Holds back waking until EndAssembly, so a component can exist without being live.
    world.BeginAssembly();
    Beacon& waiting = world.CreateObject("waiting").AddComponent<Beacon>();
    EXPECT_TRUE(Live().empty()) << "not live before the assembly wakes it";
    world.EndAssembly();
    EXPECT_TRUE(waiting.listedDuringEnable);
    EXPECT_EQ(Live(), Sorted({&waiting}));
    waiting.SetEnabled(false);
    // By the time OnDisable runs the component has already left the list.
    EXPECT_FALSE(waiting.listedDuringDisable);

    // A hook that disables its own component at once leaves it out of the list.
    world.BeginAssembly();
    Beacon& shy = world.CreateObject("shy").AddComponent<Beacon>();
    // Must be set before EndAssembly, which is what runs OnEnable.
    shy.disableOnEnable = true;
    world.EndAssembly();
    EXPECT_TRUE(Live().empty());
    EXPECT_FALSE(shy.isActiveAndEnabled());
    // Left on, it would make the next enable undo itself as well.
    shy.disableOnEnable = false;
    shy.SetEnabled(true);
    EXPECT_EQ(Live(), Sorted({&shy}));
}

TEST_F(ComponentLists, FindObjectsOfTypeAnswersFromTheListOrByWalkingEveryComponent) {
    Beacon& live = world.CreateObject("live").AddComponent<Beacon>();
    GameObject& hidden = world.CreateObject("hidden");
    Beacon& inactive = hidden.AddComponent<BlinkingBeacon>();
    hidden.SetActive(false);
    Beacon& doomed = world.CreateObject("doomed").AddComponent<Beacon>();
    // Left pending with no step after it: Components would still list this beacon, but the
    // searches below pass over it.
    world.Destroy(doomed.gameObject());

    EXPECT_EQ(world.FindObjectsOfType<Beacon>(), (std::vector<Beacon*>{&live})) << "a pending destroy is gone already";
    EXPECT_EQ(world.FindObjectOfType<Beacon>(), &live);
    // Passing true adds inactive components, but not those waiting to be destroyed.
    EXPECT_EQ(Sorted(world.FindObjectsOfType<Beacon>(true)), Sorted({&live, &inactive}));
    // Asks for the subclass itself, so the plain beacons must be filtered out. The cast is valid
    // because this beacon was created as a BlinkingBeacon.
    EXPECT_EQ(world.FindObjectsOfType<BlinkingBeacon>(true), (std::vector<BlinkingBeacon*>{static_cast<BlinkingBeacon*>(&inactive)}));
}

TEST(ComponentListWorlds, ALaterWorldStartsWithEmptyLists) {
    {
        // The inner scope ends this world before the next begins, so an entry left behind by the
        // teardown would show up in the second world's list.
        World first;
        first.CreateObject("beacon").AddComponent<Beacon>();
        ASSERT_EQ(first.Components<Beacon>().size(), 1u);
    }  // torn down with the beacon still live
    World second;
    EXPECT_TRUE(second.Components<Beacon>().empty());
    Beacon& beacon = second.CreateObject("beacon").AddComponent<Beacon>();
    ASSERT_EQ(second.Components<Beacon>().size(), 1u);
    EXPECT_EQ(second.Components<Beacon>()[0], &beacon);
}
