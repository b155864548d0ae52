#include <benchmark/benchmark.h>

#include "TrackScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;

namespace {

// Components with trivial work, so that the frame loop's own cost shows.
class Counter : public Component {
public:
    int updates = 0;

protected:
    void OnUpdate() override { ++updates; }
};

class FixedCounter : public Component {
public:
    int steps = 0;

protected:
    void OnFixedUpdate() override { ++steps; }
};

// Runs down the middle lane like the runner, back to the start at the end of the track.
class Runner : public Component {
public:
    float length = 0.0f;
    int contacts = 0;

protected:
    void OnUpdate() override {
        glm::vec3 p = transform().position() + glm::vec3(0, 0, 10.0f * Time::deltaTime());
        if (p.z > length) p.z = 0.0f;
        transform().SetPosition(p);
    }
    void OnTriggerEnter(Collider&) override { ++contacts; }
};

// 2,000 objects with 400 colliders, plus the runner and its moving trigger; one physics step a frame.
void BM_EngineStep(benchmark::State& state) {
    Time::Reset();
    World world;
    Engine engine(world);
    TrackScene track;
    track.Build(world, 400, 79);  // 20 segments x (1 + 20 items + 79 decor) = 2,000 objects, then the runner

    int n = 0;
    for (GameObject* segment : track.segments)
        for (const auto& child : segment->children()) {
            if (n % 4 == 0) child->AddComponent<Counter>();
            if (n % 16 == 0) child->AddComponent<FixedCounter>();
            ++n;
        }
    GameObject& runnerObject = world.CreateObject("runner");
    runnerObject.transform().SetPosition({0, 0.5f, 0});
    auto& box = runnerObject.AddComponent<BoxCollider>();
    box.SetSize({0.6f, 2.0f, 0.6f});
    box.SetIsTrigger(true);
    runnerObject.AddComponent<Runner>().length = track.length();

    for (int warm = 0; warm < 120; ++warm) engine.Step(Time::fixedDeltaTime());
    for (auto _ : state) engine.Step(Time::fixedDeltaTime());
    state.counters["objects"] = static_cast<double>(n + static_cast<int>(track.segments.size()) + 1);
    state.counters["colliders"] = static_cast<double>(world.FindSystem<PhysicsWorld>()->colliderCount());
}

}  // namespace

BENCHMARK(BM_EngineStep);
