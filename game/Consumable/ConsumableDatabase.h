#pragma once

#include <string>
#include <vector>

#include "engine/core/Catalogue.h"
#include "engine/core/Template.h"
#include "game/Consumable/ConsumableType.h"

namespace game {

// The power-up catalogue: the templates of the power-up kinds, one per kind, and a lookup by
// kind shared by the whole game once any catalogue has been loaded.
class ConsumableDatabase {
public:
    // Authored: the power-up templates, each carrying one Consumable component.
    std::vector<engine::Template*> consumbales;  // (sic)

    // Builds the shared lookup from `consumbales` unless it exists already. A template
    // without a power-up, or a second template of a kind, is left out with an error.
    void Load();

    // The template of a kind, or null when the catalogue has none (or was never loaded).
    // Templates are looked up by name in the current world, so the lookup never outlives them.
    static engine::Template* GetConsumbale(ConsumableType type);  // (sic)

    // Forgets the shared lookup, so that the next Load builds it again (a new world, tests).
    static void Unload() { _consumablesDict.Clear(); }

private:
    static inline engine::Catalogue<ConsumableType, std::string> _consumablesDict;  // (sic) kind -> template name
};

}  // namespace game
