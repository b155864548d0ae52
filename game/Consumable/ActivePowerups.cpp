#include "game/Consumable/ActivePowerups.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "game/Characters/CharacterInputController.h"

namespace game {

namespace {
// More than the four kinds can ever be in effect at once.
constexpr size_t k_ExpectedPowerups = 8;
}  // namespace

ActivePowerups::ActivePowerups() {
    m_PowerupIcons.reserve(k_ExpectedPowerups);
    m_Finished.reserve(k_ExpectedPowerups);
    m_FinishedIcons.reserve(k_ExpectedPowerups);
}

PowerupIcon* ActivePowerups::IconOf(const Consumable& consumable) const {
    for (const auto& handle : m_PowerupIcons)
        if (PowerupIcon* icon = handle.Get(); icon && icon->linkedConsumable.Get() == &consumable) return icon;
    return nullptr;
}

void ActivePowerups::AddIcon(Consumable& consumable) {
    if (!PowerupIconPrefab) return;
    engine::GameObject& copy = PowerupIconPrefab->Instantiate(powerupZone.Get());
    PowerupIcon* icon = copy.GetComponent<PowerupIcon>();
    if (!icon) {
        copy.scene().world().Destroy(copy);
        return;
    }
    icon->Link(consumable);
    m_PowerupIcons.emplace_back(icon);
}

void ActivePowerups::DropIcon(PowerupIcon* icon) {
    if (!icon) return;
    std::erase_if(m_PowerupIcons, [icon](const engine::Handle<PowerupIcon>& handle) { return handle.Get() == icon; });
    icon->world().Destroy(icon->gameObject());
}

void ActivePowerups::Tick(CharacterInputController& runner) {
    m_Finished.clear();
    m_FinishedIcons.clear();
    for (const auto& handle : runner.consumables()) {
        Consumable* consumable = handle.Get();
        if (!consumable) continue;
        PowerupIcon* icon = IconOf(*consumable);
        consumable->Tick(runner);
        if (!consumable->active()) {
            m_Finished.emplace_back(consumable);
            m_FinishedIcons.emplace_back(icon);
        } else if (!icon) {
            AddIcon(*consumable);
        }
    }

    engine::World& world = runner.world();
    for (size_t i = 0; i < m_Finished.size(); ++i) {
        Consumable* consumable = m_Finished[i].Get();
        if (!consumable) continue;
        consumable->Ended(runner);
        world.Destroy(consumable->gameObject());
        DropIcon(m_FinishedIcons[i].Get());
        runner.RemoveConsumable(*consumable);
    }

    // An icon whose power-up went another way (the run's end cleans them all up) goes too.
    for (size_t i = 0; i < m_PowerupIcons.size();) {
        PowerupIcon* icon = m_PowerupIcons[i].Get();
        if (icon && icon->linkedConsumable) {
            ++i;
            continue;
        }
        m_PowerupIcons.erase(m_PowerupIcons.begin() + static_cast<std::ptrdiff_t>(i));
        if (icon) world.Destroy(icon->gameObject());
    }
}

void ActivePowerups::Clear(CharacterInputController* runner) {
    for (const auto& handle : m_PowerupIcons)
        if (PowerupIcon* icon = handle.Get()) icon->world().Destroy(icon->gameObject());
    if (runner)
        if (engine::AudioSource* source = runner->powerupSource.Get()) source->Stop();
    m_PowerupIcons.clear();
}

}  // namespace game
