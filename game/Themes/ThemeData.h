#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Template.h"
#include "engine/render/Mesh.h"
#include "game/Themes/ThemeZone.h"

namespace game {

// One theme of the track: its zones of segment templates, collectibles, clouds, sky and fog.
struct ThemeData {
    std::string themeName;
    int32_t cost = 0;         // coins
    int32_t premiumCost = 0;  // premium currency
    std::string themeIcon;    // sprite name
    std::vector<ThemeZone> zones;  // visited in order, the last followed by the first
    engine::Template* collectiblePrefab = nullptr;   // its Coin has isPremium false
    engine::Template* premiumCollectible = nullptr;  // its Coin has isPremium true
    std::vector<engine::Template*> cloudPrefabs;     // empty: no clouds
    glm::vec3 cloudMinimumDistance{0.0f, 20.0f, 15.0f};  // x side, y height, z gap between clouds
    glm::vec3 cloudSpread{5.0f, 0.0f, 1.0f};             // full width of the random spread
    int32_t cloudNumber = 10;
    engine::MeshPtr skyMesh;                   // a dome shaded from the horizon up to the zenith
    glm::vec4 skyColor{0.8f, 0.9f, 1.0f, 1.0f};  // behind everything, the horizon's colour
    glm::vec4 fogColor{1.0f};
    float fogStart = 20.0f;  // linear fog from here...
    float fogEnd = 120.0f;   // ...to full fog colour here
};

}  // namespace game
