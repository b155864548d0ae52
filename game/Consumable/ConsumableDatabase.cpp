#include "game/Consumable/ConsumableDatabase.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "game/Consumable/Consumable.h"

namespace game {

void ConsumableDatabase::Load() {
    if (_consumablesDict) return;
    auto& dict = _consumablesDict.emplace();
    for (engine::Template* consumableTemplate : consumbales) {
        if (!consumableTemplate) continue;
        auto* consumable = consumableTemplate->PrototypeComponent<Consumable>();
        if (!consumable) {
            engine::Log::Error("The power-up template \"" + consumableTemplate->name() + "\" has no power-up on it");
            continue;
        }
        auto [place, added] = dict.emplace(consumable->GetConsumableType(), consumableTemplate->name());
        if (!added)
            engine::Log::Error("The power-up template \"" + consumableTemplate->name() + "\" is a second one of kind " +
                               std::string(ConsumableTypeName(consumable->GetConsumableType())) + " after \"" +
                               place->second + "\"; it is left out");
    }
}

engine::Template* ConsumableDatabase::GetConsumbale(ConsumableType type) {
    if (!_consumablesDict || !engine::World::HasCurrent()) return nullptr;
    auto entry = _consumablesDict->find(type);
    if (entry == _consumablesDict->end()) return nullptr;
    return engine::World::Current().System<engine::TemplateRegistry>().Find(entry->second);
}

void ConsumableDatabase::Unload() { _consumablesDict.reset(); }

}  // namespace game
