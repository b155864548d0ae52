/*
 * Keeps the lists of live components dense by letting an entry's owner hold its index, which
 * removal rewrites when the last entry moves.
 */
#include "engine/render/RenderRegistry.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

template <class T>
void RenderRegistry::List<T>::Add(T* item, size_t& slot) {
    if (slot != k_NotListed) return;
    slot = items.size();
    items.push_back(item);
    // The address is kept, so the slot variable must not move while its item is listed.
    slots.push_back(&slot);
}

template <class T>
void RenderRegistry::List<T>::Remove(T* item, size_t& slot) {
    // Removing an item twice, or with a slot that does not name it, changes nothing.
    if (slot == k_NotListed || slot >= items.size() || items[slot] != item) return;
    const size_t last = items.size() - 1;
    // With A, B, C listed, removing A puts C at 0 and writes 0 into C's own slot.
    if (slot != last) {
        items[slot] = items[last];
        slots[slot] = slots[last];
        *slots[slot] = slot;
    }
    items.pop_back();
    slots.pop_back();
    slot = k_NotListed;
}

template struct RenderRegistry::List<MeshRenderer>;
template struct RenderRegistry::List<Camera>;
template struct RenderRegistry::List<Light>;

}  // namespace engine
