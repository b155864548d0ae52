/*
 * Shows a linked power-up's sprite and drains a bar as its time runs out, reading the power-up's
 * own clock every frame.
 */
#include "game/Consumable/PowerupIcon.h"

namespace game {

void PowerupIcon::Link(Consumable& consumable) {
    linkedConsumable = &consumable;
    if (engine::Image* image = icon.Get()) image->sprite = consumable.icon;
    if (engine::Slider* bar = slider.Get()) bar->SetValueWithoutNotify(1.0f);
}

void PowerupIcon::OnStart() {
    const Consumable* consumable = linkedConsumable.Get();
    if (engine::Image* image = icon.Get(); image && consumable) image->sprite = consumable->icon;
}

void PowerupIcon::OnUpdate() {
    const Consumable* consumable = linkedConsumable.Get();
    engine::Slider* bar = slider.Get();
    if (!consumable || !bar) return;
    // With a duration of 10 and 2.5 seconds elapsed, the bar shows 0.75. A duration of zero shows
    // an empty bar and avoids the division.
    const float left = consumable->duration > 0.0f ? 1.0f - consumable->timeActive() / consumable->duration : 0.0f;
    bar->SetValueWithoutNotify(left);
}

}  // namespace game
