#pragma once

#include <algorithm>
#include <random>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"

// A track the way a run lays it out: segments along z, three lanes 1.5 apart, barriers on
// layer 9, coins (triggers) on layer 8 and a few power-ups (triggers) on layer 10.
struct TrackScene {
    static constexpr float k_LaneOffset = 1.5f;
    static constexpr float k_SegmentLength = 30.0f;

    std::mt19937 random{42};
    std::vector<engine::GameObject*> segments;

    // `colliders` colliders, twenty to a segment, plus colliderless objects on each segment.
    void Build(engine::World& world, int colliders, int extraObjectsPerSegment = 0) {
        int segmentCount = std::max(1, colliders / 20);
        std::uniform_int_distribution<int> lane(-1, 1);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int s = 0; s < segmentCount; ++s) {
            engine::GameObject& segment = world.CreateObject("segment");
            segment.transform().SetPosition({0, 0, s * k_SegmentLength});
            segments.push_back(&segment);
            for (int i = 0; i < 20; ++i) {
                engine::GameObject& object = segment.CreateChild("item");
                float z = unit(random) * k_SegmentLength;
                object.transform().SetLocalPosition({lane(random) * k_LaneOffset, 0.5f, z});
                if (i % 5 == 0) {
                    object.SetLayer(9);
                    object.AddComponent<engine::BoxCollider>().SetSize({1.2f, 1.0f, 0.4f});
                } else {
                    object.SetLayer(i % 7 == 0 ? 10 : 8);
                    auto& coin = object.AddComponent<engine::SphereCollider>();
                    coin.SetRadius(0.3f);
                    coin.SetIsTrigger(true);
                }
            }
            for (int i = 0; i < extraObjectsPerSegment; ++i) segment.CreateChild("decor");
        }
    }
    float length() const { return segments.size() * k_SegmentLength; }
};
