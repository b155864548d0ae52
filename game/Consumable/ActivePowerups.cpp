/*
 * Runs the power-ups in effect for one frame and keeps a pooled icon on screen for each. Tick
 * first ages every power-up in the runner's list, then ends those that ran out, and last sweeps
 * away icons whose power-up has left that list. The icon list holds handles, so an entry may have
 * gone null and is checked before use. Icons come from a pool built on the configured template,
 * and they return there when their power-up ends or Clear is called.
 */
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

// Matches by the address of the power-up copy, not by kind. Null means the power-up has no icon
// yet, which Tick takes as the cue to add one.
PowerupIcon* ActivePowerups::IconOf(const Consumable& consumable) const {
    for (const auto& handle : m_PowerupIcons)
        if (PowerupIcon* icon = handle.Get(); icon && icon->linkedConsumable.Get() == &consumable) return icon;
    return nullptr;
}

void ActivePowerups::WarmIcons() {
    // The pool is built once and kept while the template stays the same; a different template
    // replaces it.
    if (!PowerupIconPrefab || (m_IconPool && &m_IconPool->original() == PowerupIconPrefab)) return;
    m_IconPool = std::make_unique<Pooler>(*PowerupIconPrefab, 0);
    m_IconPool->Warm(static_cast<int>(k_ExpectedPowerups));
}

void ActivePowerups::AddIcon(Consumable& consumable) {
    if (!PowerupIconPrefab) return;
    WarmIcons();
    engine::GameObject& copy = m_IconPool->GetAsMade();
    copy.SetParent(powerupZone.Get(), false);
    PowerupIcon* icon = copy.GetComponent<PowerupIcon>();
    if (!icon) {
        // A template without a PowerupIcon on its root gives nothing to link, so the copy is
        // destroyed and not listed.
        copy.scene().world().Destroy(copy);
        return;
    }
    icon->Link(consumable);
    m_PowerupIcons.emplace_back(icon);
}

void ActivePowerups::ReleaseIcon(PowerupIcon& icon) {
    // The link is cut first, so an icon resting in the pool refers to no power-up.
    icon.linkedConsumable.Reset();
    // Only a copy of the current pool's template may go back to it; an icon made from an earlier
    // template is destroyed.
    if (m_IconPool && icon.gameObject().sourceTemplate() == &m_IconPool->original())
        m_IconPool->Free(icon.gameObject());
    else
        icon.world().Destroy(icon.gameObject());
}

void ActivePowerups::DropIcon(PowerupIcon* icon) {
    if (!icon) return;
    std::erase_if(m_PowerupIcons, [icon](const engine::Handle<PowerupIcon>& handle) { return handle.Get() == icon; });
    ReleaseIcon(*icon);
}

void ActivePowerups::Tick(CharacterInputController& runner) {
    WarmIcons();  // on the first frame of the first run, not with its first power-up
    m_Finished.clear();
    m_FinishedIcons.clear();
    for (const auto& handle : runner.consumables()) {
        Consumable* consumable = handle.Get();
        if (!consumable) continue;
        PowerupIcon* icon = IconOf(*consumable);
        consumable->Tick(runner);
        if (!consumable->active()) {
            // Ending waits for a second pass, so the runner's list is not changed while it is
            // walked. All that ran out this frame are inactive by then, so Ended does not restart
            // the sound of another finished one. Both lists grow together: index i is a power-up
            // and its icon, which may be null.
            m_Finished.emplace_back(consumable);
            m_FinishedIcons.emplace_back(icon);
        } else if (!icon) {
            AddIcon(*consumable);
        }
    }

    for (size_t i = 0; i < m_Finished.size(); ++i) {
        Consumable* consumable = m_Finished[i].Get();
        if (!consumable) continue;
        // Ended comes first, while the copy still holds its particle effect and its links to the
        // runner.
        consumable->Ended(runner);
        runner.ReleaseConsumable(*consumable);
        DropIcon(m_FinishedIcons[i].Get());
        runner.RemoveConsumable(*consumable);
    }

    // An icon whose power-up went another way (the run's end cleans them all up) goes too; a
    // power-up copy that went back to its pool may be lying on the track again, so only those
    // still in the runner's list count.
    const auto& inEffect = runner.consumables();
    // The index moves on only past an icon that stays, because erasing shifts the next one into
    // the same place.
    for (size_t i = 0; i < m_PowerupIcons.size();) {
        PowerupIcon* icon = m_PowerupIcons[i].Get();
        const Consumable* linked = icon ? icon->linkedConsumable.Get() : nullptr;
        const bool stays = linked && std::any_of(inEffect.begin(), inEffect.end(), [linked](const engine::Handle<Consumable>& handle) {
                               return handle.Get() == linked;
                           });
        if (stays) {
            ++i;
            continue;
        }
        m_PowerupIcons.erase(m_PowerupIcons.begin() + static_cast<std::ptrdiff_t>(i));
        if (icon) ReleaseIcon(*icon);
    }
}

void ActivePowerups::Clear(CharacterInputController* runner) {
    for (const auto& handle : m_PowerupIcons)
        if (PowerupIcon* icon = handle.Get()) ReleaseIcon(*icon);
    if (runner)
        if (engine::AudioSource* source = runner->powerupSource.Get()) source->Stop();
    m_PowerupIcons.clear();
}

}  // namespace game
