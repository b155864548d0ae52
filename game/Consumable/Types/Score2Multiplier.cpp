#include "game/Consumable/Types/Score2Multiplier.h"

#include <algorithm>

#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"

namespace game {

namespace {

// The entry this power-up puts into the multiplier chain, told apart from every other entry by
// its owner so that exactly its own one is taken out again.
struct DoubledBy {
    const Score2Multiplier* owner;
    int32_t operator()(int32_t multi) const { return Score2Multiplier::MultiplyModify(multi); }
};

}  // namespace

void Score2Multiplier::Started(CharacterInputController& c) {
    Consumable::Started(c);
    m_SinceStart = 0.0f;
    if (TrackManager* manager = c.trackManager.Get()) manager->modifyMultiply.emplace_back(DoubledBy{this});
}

void Score2Multiplier::Ended(CharacterInputController& c) {
    Consumable::Ended(c);
    if (TrackManager* manager = c.trackManager.Get())
        std::erase_if(manager->modifyMultiply, [this](const TrackManager::MultiplierModifier& modify) {
            const DoubledBy* entry = modify.target<DoubledBy>();
            return entry && entry->owner == this;
        });
}

}  // namespace game
