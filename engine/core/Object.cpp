/*
 * Gives each object a slot in a shared table for as long as it lives and turns slot and generation
 * back into a pointer. Freed slots are reused, so the generation tells a new occupant from the old
 * one.
 */
#include "engine/core/Object.h"

namespace engine {

namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct SlotTable {
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
    size_t live = 0;
};

// Objects live on the main thread only, so the table needs no lock.
SlotTable& Table() {
    static SlotTable table;
    return table;
}

}  // namespace

Object::Object() {
    SlotTable& table = Table();
    if (table.free.empty()) {
        m_Slot = static_cast<uint32_t>(table.slots.size());
        table.slots.push_back({});
    } else {
        m_Slot = table.free.back();
        table.free.pop_back();
    }
    Slot& slot = table.slots[m_Slot];
    slot.object = this;
    m_Generation = slot.generation;
    ++table.live;
}

Object::~Object() {
    SlotTable& table = Table();
    Slot& slot = table.slots[m_Slot];
    slot.object = nullptr;
    // Outdates existing handles: after slot 5 of generation 1 is freed, the pair (5, 1) no longer
    // matches generation 2. On wrapping, 0 is skipped because Handle uses it for null.
    if (++slot.generation == 0) slot.generation = 1;
    table.free.push_back(m_Slot);
    --table.live;
}

Object* Object::Resolve(uint32_t slotIndex, uint32_t generation) {
    SlotTable& table = Table();
    if (slotIndex >= table.slots.size()) return nullptr;
    const Slot& slot = table.slots[slotIndex];
    return slot.generation == generation ? slot.object : nullptr;
}

size_t Object::LiveCount() { return Table().live; }

}  // namespace engine
