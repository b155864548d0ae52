#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Template.h"

namespace game {

// A stretch of a theme's track: how long it lasts and which segment templates it draws from.
struct ThemeZone {
    int32_t length = 0;                          // world units spent in this zone
    std::vector<engine::Template*> prefabList;   // every root carries a TrackSegment
};

}  // namespace game
