/*
 * Gives each physics test a fresh world with an engine to step it, and short ways to fill it. Box
 * and Ball create a named object through Placed and hand back its collider, Log attaches a
 * ContactLog that writes to the shared contact list, and Step then advances the engine so that
 * contacts are delivered.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"

// Writes "self<-other" for every trigger contact its object receives.
class ContactLog : public engine::Component {
public:
    // May stay null, in which case contacts are not written down but onEnter still runs.
    std::vector<std::string>* entries = nullptr;
    // Runs after the entry is written, in the middle of delivery, so a test can change the scene
    // from inside a contact.
    std::function<void(engine::Collider&)> onEnter;

protected:
    void OnTriggerEnter(engine::Collider& other) override {
        if (entries) entries->push_back(gameObject().name() + "<-" + other.gameObject().name());
        if (onEnter) onEnter(other);
    }
};

struct PhysicsFixture : ::testing::Test {
    engine::World world;
    // Built from `world`, so it must be declared after it.
    engine::Engine engine{world};
    // Logs append in order of delivery, and entries pile up over steps until the test clears them.
    std::vector<std::string> contacts;

    // Time is static and outlives a single test, so it is reset to keep one test's clock out of
    // the next.
    void SetUp() override { engine::Time::Reset(); }

    // A new object on `layer` at `position`, for a collider to sit on.
    engine::GameObject& Placed(const std::string& name, glm::vec3 position, int layer) {
        engine::GameObject& object = world.CreateObject(name);
        object.SetLayer(layer);
        object.transform().SetPosition(position);
        return object;
    }
    engine::BoxCollider& Box(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1.0f),
                             int layer = 0, bool trigger = false) {
        auto& box = Placed(name, position, layer).AddComponent<engine::BoxCollider>();
        box.SetSize(size);
        box.SetIsTrigger(trigger);
        return box;
    }
    engine::SphereCollider& Ball(const std::string& name, glm::vec3 position, float radius = 0.5f, int layer = 0,
                                 bool trigger = false) {
        auto& sphere = Placed(name, position, layer).AddComponent<engine::SphereCollider>();
        sphere.SetRadius(radius);
        sphere.SetIsTrigger(trigger);
        return sphere;
    }
    ContactLog& Log(engine::Collider& collider) {
        auto& log = collider.gameObject().AddComponent<ContactLog>();
        log.entries = &contacts;
        return log;
    }
    // One frame holding exactly one physics step.
    void Step() { engine.Step(engine::Time::fixedDeltaTime()); }
};
