#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "TrackScene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;

namespace {

// Where the queries are asked: random places on the track, cycled through.
std::vector<glm::vec3> QueryPoints(float length) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> lane(-1, 1);
    std::uniform_real_distribution<float> along(0.0f, length);
    std::vector<glm::vec3> points(256);
    for (auto& p : points) p = {lane(random) * TrackScene::k_LaneOffset, 0.5f, along(random)};
    return points;
}

// A world holding a track of state.range(0) segments, and the places on it the queries are
// asked, cycled through.
class TrackWorld {
public:
    explicit TrackWorld(const benchmark::State& state) {
        track.Build(world, static_cast<int>(state.range(0)));
        m_Points = QueryPoints(track.length());
    }

    const glm::vec3& NextPoint() { return m_Points[m_Next++ & 255]; }

    World world;
    TrackScene track;

private:
    std::vector<glm::vec3> m_Points;
    size_t m_Next = 0;
};

void BM_Raycast(benchmark::State& state) {
    TrackWorld scene(state);
    RaycastHit hit;
    for (auto _ : state) {
        // Down the lane ahead of the runner, as far as an obstacle could matter.
        bool any = Physics::Raycast(scene.NextPoint(), {0, 0, 1}, 30.0f, k_AllLayers, &hit);
        benchmark::DoNotOptimize(any);
    }
}

void BM_CheckSphere(benchmark::State& state) {
    TrackWorld scene(state);
    for (auto _ : state) {
        // The spawner's lane test.
        bool blocked = Physics::CheckSphere(scene.NextPoint(), 0.4f, 1u << 9);
        benchmark::DoNotOptimize(blocked);
    }
}

void BM_OverlapBox20(benchmark::State& state) {
    TrackWorld scene(state);
    std::array<Collider*, 20> results{};
    for (auto _ : state) {
        // The magnet's box across the track.
        int count = Physics::OverlapBox(scene.NextPoint(), {20, 1, 1}, glm::quat(1, 0, 0, 0), 1u << 8, results);
        benchmark::DoNotOptimize(count);
    }
}

// What every query pays first: one version compare per collider.
void BM_SyncTransforms(benchmark::State& state) {
    TrackWorld scene(state);
    for (auto _ : state) Physics::SyncTransforms();
}

// The same box overlap asked of every collider in turn, shapes already in hand: what the
// broad phase saves.
void BM_OverlapBox20BruteForce(benchmark::State& state) {
    TrackWorld scene(state);
    std::vector<Collider*> colliders = scene.world.FindObjectsOfType<Collider>();
    std::vector<ColliderShape> shapes;
    for (Collider* c : colliders) shapes.push_back(c->WorldShape());
    std::array<Collider*, 20> results{};
    for (auto _ : state) {
        OrientedBox box = OrientedBox::FromRotation(scene.NextPoint(), {20, 1, 1}, glm::quat(1, 0, 0, 0));
        Aabb bounds = BoundsOf(box);
        int count = 0;
        for (size_t c = 0; c < shapes.size() && count < 20; ++c)
            if (colliders[c]->layer() == 8 && shapes[c].bounds().Overlaps(bounds) && shapes[c].Overlaps(box))
                results[count++] = colliders[c];
        benchmark::DoNotOptimize(count);
    }
}

}  // namespace

BENCHMARK(BM_Raycast)->Arg(1000)->Arg(8000);
BENCHMARK(BM_CheckSphere)->Arg(1000)->Arg(8000);
BENCHMARK(BM_OverlapBox20)->Arg(1000)->Arg(8000);
BENCHMARK(BM_SyncTransforms)->Arg(1000)->Arg(8000);
BENCHMARK(BM_OverlapBox20BruteForce)->Arg(1000);
