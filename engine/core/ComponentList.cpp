/*
 * Adds and removes components without a search, because each component stores its own index in the
 * list, and hands out list kind numbers from 0 up.
 */
#include "engine/core/ComponentList.h"

#include <atomic>

#include "engine/core/Component.h"

namespace engine {

void ComponentList::Add(Component& component) {
    if (component.m_ListSlot != k_NotListed) return;
    component.m_ListSlot = m_Items.size();
    m_Items.push_back(&component);
    if (m_Watcher) m_Watcher->OnListed(component);
}

void ComponentList::Remove(Component& component) {
    const size_t slot = component.m_ListSlot;
    if (slot == k_NotListed || slot >= m_Items.size() || m_Items[slot] != &component) return;
    // The last item fills the gap, so order is not kept: removing B from A, B, C, D leaves A, D,
    // C.
    Component* last = m_Items.back();
    m_Items[slot] = last;
    last->m_ListSlot = slot;
    m_Items.pop_back();
    component.m_ListSlot = k_NotListed;
    if (m_Watcher) m_Watcher->OnUnlisted(component);
}

int NextComponentListKind() {
    static std::atomic<int> next{0};
    return next++;
}

}  // namespace engine
