/*
 * Builds a shared lookup from power-up kind to template name, and resolves a kind to its template
 * in the current world. Load reads each template's Consumable to learn its kind; GetConsumbale
 * then needs only the name.
 */
#include "game/Consumable/ConsumableDatabase.h"

#include <map>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "game/Consumable/Consumable.h"

namespace game {

void ConsumableDatabase::Load() {
    // The lookup is static, so once one catalogue has filled it, later loads return here until
    // Unload clears it.
    if (_consumablesDict.all()) return;
    std::map<ConsumableType, std::string, std::less<>> dict;
    for (engine::Template* consumableTemplate : consumbales) {
        if (!consumableTemplate) continue;
        auto* consumable = consumableTemplate->PrototypeComponent<Consumable>();
        if (!consumable) {
            engine::Log::Error("The power-up template \"" + consumableTemplate->name() + "\" has no power-up on it");
            continue;
        }
        // emplace leaves an existing entry alone, so the first template of a kind in list order
        // wins.
        auto [place, added] = dict.emplace(consumable->GetConsumableType(), consumableTemplate->name());
        if (!added)
            engine::Log::Error("The power-up template \"" + consumableTemplate->name() + "\" is a second one of kind " +
                               std::string(ConsumableTypeName(consumable->GetConsumableType())) + " after \"" +
                               place->second + "\"; it is left out");
    }
    _consumablesDict.Fill(std::move(dict));
}

engine::Template* ConsumableDatabase::GetConsumbale(ConsumableType type) {
    const std::string* name = _consumablesDict.Find(type);
    // An unknown kind and a missing world both give null, so callers must check the result.
    if (!name || !engine::World::HasCurrent()) return nullptr;
    return engine::World::Current().System<engine::TemplateRegistry>().Find(*name);
}

}  // namespace game
