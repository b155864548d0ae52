/*
 * Ages the magnet, then gathers ordinary coins around the runner's collider and hands them to its
 * list of magnetised coins.
 */
#include "game/Consumable/Types/CoinMagnet.h"

#include <span>

#include "engine/physics/Physics.h"
#include "game/Characters/CharacterInputController.h"
#include "game/World/Coin.h"

namespace game {

void CoinMagnet::Tick(CharacterInputController& c) {
    // The clock runs before the collider check, so the effect still expires when there is no
    // collider.
    Consumable::Tick(c);

    CharacterCollider* collider = c.characterCollider.Get();
    if (!collider) return;
    const engine::Transform& body = collider->transform();
    const int found = engine::Physics::OverlapBox(body.position(), k_HalfExtentsBox, body.rotation(), static_cast<uint32_t>(k_LayerMask),
                                                  std::span<engine::Collider*>(returnColls));
    // Only the first found entries belong to this frame; later ones may be left from an earlier
    // search.
    for (int i = 0; i < found; ++i) {
        engine::GameObject& object = returnColls[static_cast<size_t>(i)]->gameObject();
        const Coin* coin = object.GetComponent<Coin>();
        // A coin already being pulled can still be inside the box, and this check keeps it from
        // being listed twice.
        if (!coin || coin->isPremium || collider->IsMagnetised(object)) continue;
        // The coin leaves its segment and travels with the runner until it is touched.
        object.SetParent(&c.gameObject(), true);
        collider->magnetCoins.emplace_back(&object);
    }
}

}  // namespace game
