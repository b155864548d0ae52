/*
 * Checks the physics world's queries and trigger contacts against brute force on random scenes.
 * RandomTrack fills a track with colliders and lists them all; Findable filters that list by the
 * rules a query should follow, and exact shape tests on the rest give the expected answer. One
 * test compares queries before and after Shake disturbs the scene, the other compares the contacts
 * gathered by PairLog with the change in overlapping pairs between steps. The draws share one
 * seeded generator, so adding or reordering a draw changes everything after it.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "PhysicsFixture.h"

using namespace engine;

namespace {

// Writes (own collider, other collider) for each contact its object receives.
class PairLog : public Component {
public:
    // Owned by the test and shared by all logs. It must be set before the first contact, since
    // OnTriggerEnter writes straight through it.
    std::vector<std::pair<const Collider*, const Collider*>>* entries = nullptr;

protected:
    void OnTriggerEnter(Collider& other) override { entries->emplace_back(GetComponent<Collider>(), &other); }
};

// A random track: colliders of both kinds, turned, stretched, mirrored, parented under
// segments, on random layers, some triggers, some disabled or inactive.
struct RandomTrack : PhysicsFixture {
    std::mt19937 random{20240611};
    std::vector<GameObject*> segments;
    std::vector<Collider*> colliders;  // every collider made, findable or not

    float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    bool Chance(float p) { return Uniform(0, 1) < p; }
    glm::quat AnyTurn() {
        glm::vec3 axis(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
        // An axis close to zero length has no usable direction to normalize, so the y axis stands
        // in.
        if (glm::length(axis) < 1e-3f) axis = {0, 1, 0};
        return glm::angleAxis(Uniform(0, 6.2832f), glm::normalize(axis));
    }
    glm::vec3 OnTrack(float length) { return {Uniform(-4, 4), Uniform(-1, 3), Uniform(0, length)}; }

    void Build(int count, float length) {
        for (int i = 0; i < 10; ++i) {
            GameObject& segment = world.CreateObject("segment");
            // Ten segments split the length evenly: for 1000 they start at 0, 100, and so on up to
            // 900.
            segment.transform().SetPosition({0, 0, length * i / 10});
            segment.transform().SetRotation(glm::angleAxis(glm::radians(Uniform(-10, 10)), glm::vec3(0, 1, 0)));
            if (i % 3 == 1) segment.transform().SetLocalScale({-1, 1, 1});  // a mirrored segment
            if (i % 3 == 2) segment.transform().SetLocalScale(glm::vec3(1.5f));
            segments.push_back(&segment);
        }
        for (int i = 0; i < count; ++i) {
            GameObject* parent = Chance(0.6f) ? segments[random() % segments.size()] : nullptr;
            GameObject& object = world.CreateObject("c" + std::to_string(i), parent);
            object.transform().SetPosition(OnTrack(length));
            if (Chance(0.5f)) object.transform().SetRotation(AnyTurn());
            if (Chance(0.3f)) object.transform().SetLocalScale({Uniform(0.5f, 2), Uniform(0.5f, 2), Uniform(0.5f, 2)});
            object.SetLayer(static_cast<int>(random() % 12));
            Collider* collider;
            if (Chance(0.5f)) {
                auto& box = object.AddComponent<BoxCollider>();
                box.SetSize({Uniform(0.2f, 3), Uniform(0.2f, 3), Uniform(0.2f, 3)});
                collider = &box;
            } else {
                auto& sphere = object.AddComponent<SphereCollider>();
                sphere.SetRadius(Uniform(0.1f, 1.5f));
                collider = &sphere;
            }
            if (Chance(0.2f)) collider->SetCenter({Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)});
            collider->SetIsTrigger(Chance(0.3f));
            if (Chance(0.05f)) collider->SetEnabled(false);
            if (Chance(0.03f)) object.SetActive(false);
            // Disabled and inactive colliders are listed too: Findable has to reject them, and
            // Shake may bring them back.
            colliders.push_back(collider);
        }
    }

    // Moves, reshapes, toggles; then the floating origin shifts the segments back.
    void Shake(float length) {
        for (int i = 0; i < 300; ++i) {
            // Picks are made with repetition, so one collider may be moved several times and only
            // its last place counts.
            Collider* c = colliders[random() % colliders.size()];
            c->transform().SetPosition(OnTrack(length));
            if (Chance(0.3f)) c->transform().SetRotation(AnyTurn());
        }
        for (int i = 0; i < 100; ++i) {
            Collider* c = colliders[random() % colliders.size()];
            if (auto* box = dynamic_cast<BoxCollider*>(c))
                box->SetSize(box->size() * Uniform(0.5f, 2));
            else
                static_cast<SphereCollider*>(c)->SetRadius(Uniform(0.1f, 2));
        }
        for (int i = 0; i < 50; ++i) {
            Collider* c = colliders[random() % colliders.size()];
            // A collider picked twice ends up as it began, so up to 50 colliders change state
            // here.
            c->SetEnabled(!c->enabled());
        }
        for (int i = 0; i < 20; ++i) {
            GameObject& o = colliders[random() % colliders.size()]->gameObject();
            o.SetActive(!o.activeSelf());
        }
        // Colliders under a segment move here without a call on their own transform, so the
        // physics world has to notice a parent's move as well. Colliders without a parent stay
        // where they are.
        for (GameObject* segment : segments) segment->transform().Translate({0, 0, -length / 2});
    }

    uint32_t AnyMask() {
        switch (random() % 5) {
            case 0: return k_AllLayers;
            case 1: return 1u << 8;
            case 2: return 1u << 9;
            case 3: return (1u << 8) | (1u << 10);
            // Build hands out layers 0 to 11, so only the low 12 bits of a random mask can select
            // anything.
            default: return static_cast<uint32_t>(random());
        }
    }

    // The reference for what a query may return, before any geometry. A layer passes when its bit
    // is set in the mask: for layer 9 and mask 512, 512 >> 9 is 1. Enabled state, layer and
    // trigger flag are read afresh at each call, so the result is out of date once the scene
    // changes.
    std::vector<Collider*> Findable(uint32_t mask, TriggerQuery triggers) const {
        std::vector<Collider*> found;
        for (Collider* c : colliders)
            if (c->isActiveAndEnabled() && !c->isDestroyed() && ((mask >> c->layer()) & 1u) &&
                !(triggers == TriggerQuery::Ignore && c->isTrigger()))
                found.push_back(c);
        return found;
    }

    // Every query against the same question asked of every collider one by one.
    void CompareQueries(float length, int rounds) {
        // Room for every collider, so no query is cut short; a full buffer would leave the result
        // depending on the order of the search.
        std::vector<Collider*> buffer(colliders.size());
        for (int q = 0; q < rounds; ++q) {
            SCOPED_TRACE("query " + std::to_string(q));
            uint32_t mask = AnyMask();
            TriggerQuery triggers = Chance(0.5f) ? TriggerQuery::Include : TriggerQuery::Ignore;
            std::vector<Collider*> candidates = Findable(mask, triggers);
            // Queries promise no order, so both sides are sorted by address. Vectors rather than
            // sets are compared, so a collider returned twice still fails.
            auto sorted = [](std::vector<Collider*> v) {
                std::sort(v.begin(), v.end());
                return v;
            };

            // Box overlap, sometimes as wide as the magnet's.
            glm::vec3 center = OnTrack(length);
            glm::vec3 half = Chance(0.2f) ? glm::vec3(20, 1, 1) : glm::vec3(Uniform(0.1f, 6), Uniform(0.1f, 6), Uniform(0.1f, 6));
            glm::quat turn = Chance(0.5f) ? AnyTurn() : glm::quat(1, 0, 0, 0);
            OrientedBox box = OrientedBox::FromRotation(center, half, turn);
            std::vector<Collider*> expected;
            // The expected side is only as right as WorldShape's own tests; what is checked here
            // is that the search skips no collider it should have tested and adds none.
            for (Collider* c : candidates)
                if (c->WorldShape().Overlaps(box)) expected.push_back(c);
            int count = Physics::OverlapBox(center, half, turn, mask, buffer, triggers);
            ASSERT_EQ(sorted({buffer.begin(), buffer.begin() + count}), sorted(expected)) << "box";

            // Sphere overlap and check.
            Sphere sphere{OnTrack(length), Uniform(0.1f, 5)};
            expected.clear();
            for (Collider* c : candidates)
                if (c->WorldShape().Overlaps(sphere)) expected.push_back(c);
            count = Physics::OverlapSphere(sphere.center, sphere.radius, mask, buffer, triggers);
            ASSERT_EQ(sorted({buffer.begin(), buffer.begin() + count}), sorted(expected)) << "sphere";
            // The same sphere and filter must give true exactly when the overlap list has an
            // entry.
            ASSERT_EQ(Physics::CheckSphere(sphere.center, sphere.radius, mask, triggers), !expected.empty());

            // Ray: along the track, straight down, or anywhere.
            glm::vec3 origin = OnTrack(length);
            // About 30% of rays run along z, 21% (0.3 of the remaining 0.7) go down and the rest
            // go anywhere. The small offset keeps an all-zero draw from reaching normalize.
            glm::vec3 direction = Chance(0.3f)   ? glm::vec3(0, 0, Chance(0.5f) ? 1 : -1)
                                  : Chance(0.3f) ? glm::vec3(0, -1, 0)
                                                 : glm::normalize(glm::vec3(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)) + glm::vec3(1e-3f));
            float reach = Chance(0.2f) ? Physics::k_Infinity : Uniform(1, 300);
            Ray ray{origin, direction};
            const Collider* nearest = nullptr;
            // Starting at the reach is not enough to accept a hit exactly at the reach, so the
            // loop also takes the first hit whatever its distance.
            float nearestDistance = reach;
            for (Collider* c : candidates)
                if (auto hit = c->WorldShape().Raycast(ray, reach); hit && (!nearest || hit->distance < nearestDistance)) {
                    nearest = c;
                    nearestDistance = hit->distance;
                }
            RaycastHit hit;
            bool any = Physics::Raycast(origin, direction, reach, mask, &hit, triggers);
            ASSERT_EQ(any, nearest != nullptr) << "ray";
            if (any) {
                ASSERT_NEAR(hit.distance, nearestDistance, 1e-4f);
                // Two colliders met at the same distance may come back in either order.
                if (std::abs(hit.distance - nearestDistance) > 1e-6f || hit.collider != nearest) {
                    // The reported collider is cast against on its own: a different collider from
                    // the expected one passes only if it really is hit within 1e-4 of the nearest
                    // distance.
                    auto again = hit.collider->WorldShape().Raycast(ray, reach);
                    ASSERT_TRUE(again && std::abs(again->distance - nearestDistance) < 1e-4f);
                }
            }
        }
    }
};

}  // namespace

using BroadPhaseConsistency = RandomTrack;

TEST_F(BroadPhaseConsistency, EveryQueryAgreesWithBruteForce) {
    const float length = 1000;
    Build(1000, length);
    // No step has run yet, so the count must already leave out disabled and inactive colliders.
    ASSERT_EQ(world.FindSystem<PhysicsWorld>()->colliderCount(), Findable(k_AllLayers, TriggerQuery::Include).size());
    CompareQueries(length, 300);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("after shake " + std::to_string(round));
        Shake(length);
        Step();
        // The tree's structure is checked apart from the queries, since a damaged tree could still
        // answer some of them correctly.
        ASSERT_TRUE(world.FindSystem<PhysicsWorld>()->broadPhase().IsValid());
        CompareQueries(length, 300);
    }
}

// Entered contacts each step are exactly the trigger pairs that overlap now and did not at
// the previous step, though only the colliders that changed are looked at.
TEST_F(BroadPhaseConsistency, TriggerContactsAgreeWithBruteForce) {
    // 300 colliders on 60 units are five times as dense as in the query test, which gives many
    // more overlapping pairs.
    const float length = 60;
    Build(300, length);
    std::vector<std::pair<const Collider*, const Collider*>> delivered;
    // Disabled colliders get a log as well, because a later step may enable them and their
    // contacts must then be recorded.
    for (Collider* c : colliders) c->gameObject().AddComponent<PairLog>().entries = &delivered;

    using PairSet = std::set<std::pair<const Collider*, const Collider*>>;
    auto overlapping = [&] {
        PairSet pairs;
        std::vector<Collider*> live = Findable(k_AllLayers, TriggerQuery::Include);
        // Each unordered pair is visited once, with j above i, and counts if at least one side is
        // a trigger. minmax puts the lower address first, so a pair has the same key at every
        // step. It returns references to temporaries, which is why its result is copied into the
        // set within the same statement.
        for (size_t i = 0; i < live.size(); ++i)
            for (size_t j = i + 1; j < live.size(); ++j)
                if ((live[i]->isTrigger() || live[j]->isTrigger()) && live[i]->WorldShape().Overlaps(live[j]->WorldShape()))
                    pairs.insert(std::minmax<const Collider*>(live[i], live[j]));
        return pairs;
    };

    PairSet before;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // The first step leaves the scene as built. With `before` still empty, each pair that
        // overlaps from the start is expected as a new contact.
        if (step > 0) {
            for (int i = 0; i < 30; ++i) {
                Collider* c = colliders[random() % colliders.size()];
                if (Chance(0.1f))
                    c->transform().SetPosition(OnTrack(length));
                else
                    c->transform().Translate({Uniform(-0.5f, 0.5f), Uniform(-0.2f, 0.2f), Uniform(-0.5f, 0.5f)});
            }
            // Steps 10, 20, 30, 40 and 50 move segments 1 to 5, so contacts also arise from a
            // parent's move.
            if (step % 10 == 0) segments[step / 10]->transform().Translate({0.3f, 0, 0});
            if (Chance(0.5f)) {
                Collider* c = colliders[random() % colliders.size()];
                c->SetEnabled(!c->enabled());
            }
            if (Chance(0.3f)) {
                Collider* c = colliders[random() % colliders.size()];
                // Two solid colliders that overlap are not in `before`. If one becomes a trigger
                // the pair counts as new, and a contact is due though nothing moved.
                c->SetIsTrigger(!c->isTrigger());
            }
        }
        // Cleared just before the step, so the log holds this step's contacts only.
        delivered.clear();
        Step();
        PairSet now = overlapping();
        std::vector<std::pair<const Collider*, const Collider*>> expected;
        for (const auto& pair : now)
            if (!before.contains(pair)) {
                // Both objects are told, each with its own collider first, so one new pair makes
                // two entries.
                expected.emplace_back(pair.first, pair.second);
                expected.emplace_back(pair.second, pair.first);
            }
        std::sort(expected.begin(), expected.end());
        // Delivery order is left open, but duplicates survive sorting, so a contact delivered
        // twice fails.
        std::sort(delivered.begin(), delivered.end());
        ASSERT_EQ(delivered, expected);
        before = std::move(now);
    }
}
