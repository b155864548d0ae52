#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Ghost/GhostRunner.h"
#include "game/Tracks/RunServices.h"
#include "game/Tracks/TrackManager.h"
#include "game/content/ContentTemplates.h"

namespace game::scenes {

// The objects of the game scene that make the run's world.
struct RunWorld {
    engine::Handle<TrackManager> trackManager;
    engine::Handle<CharacterInputController> characterController;
    engine::Handle<CharacterCollider> characterCollider;
    engine::Handle<engine::GameObject> mainCamera;
    engine::Handle<engine::GameObject> parallaxRoot;
    engine::Handle<engine::GameObject> sky;
    engine::Handle<GhostRunner> ghost;  // the best run's ghost, idle until a race
};

// Assembles the run's world into the scene being built: the track manager (inactive until a
// run begins) with the configured hero and theme, the runner with its collider and shadow,
// the ghost of a race,
// the camera, the light, the sky, the clouds' root and the world curve. Call it inside a
// scene recipe of `world` or between its BeginAssembly and EndAssembly.
class RunWorldBuilder {
public:
    static constexpr const char* k_HeroName = "Quillan";
    static constexpr const char* k_ThemeName = "Day";

    static RunWorld Build(engine::World& world, const content::RegisteredContent& content, RunServices* services);
};

}  // namespace game::scenes
