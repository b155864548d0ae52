#pragma once

#include <string>

namespace engine {
class Scene;
class World;
}  // namespace engine

namespace tarnwick {

// A small run-like scene that shows what the engine and the window can do until the game's own
// scenes take over: a curved, fogged three-lane track of boxes under a sky, a runner the camera
// follows, pickups, and a UI canvas with a title, a button, a slider and an input field.
struct DemoScene {
    static constexpr const char* k_Name = "Demo";
    // Adds the demo to the world's build list and loads it. Each track segment holds about
    // fifty objects; six make a screenful, eight make a run-sized scene of some 400.
    static void Load(engine::World& world, int segments = 6);
    static void Build(engine::Scene& scene, int segments);
    // One line about the state of the demo after a run (headless mode prints it).
    static std::string Summary(engine::World& world);
};

}  // namespace tarnwick
