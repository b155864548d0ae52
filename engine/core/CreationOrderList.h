#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Components in creation order, as plain pointers that the world takes out before a
// component goes. An entry taken out leaves a hole that keeps its place until the list is
// compacted, so a component coming back takes its old place and a pass in progress neither
// skips nor repeats an entry. Entries are found by the component's creation number, in
// O(log n); the lists of the frame's calls go by its turn instead (World::Renew moves a
// reused component's turn behind everything made before it).
class CreationOrderList {
public:
    enum class Order { Creation, Turn };
    explicit CreationOrderList(Order order = Order::Creation) : m_Order(order) {}

    // Adds the component in its place; nothing when it is in already.
    void Insert(Component& component);
    // Takes it out; nothing when it is not in.
    void Remove(Component& component);
    bool Contains(const Component& component) const;

    // Calls `visit` on each entry present when the pass reaches it, entries put back or
    // added behind the pass included; an entry for which it answers false is taken out.
    template <class Visit>
    void ForEach(Visit visit);

    // Closes the holes once they are many; never during a pass.
    void Compact();

    size_t size() const { return m_Entries.size(); }  // holes included
    Component* at(size_t index) const { return m_Entries[index].component; }  // null for a hole

private:
    struct Entry {
        Component* component;
        uint64_t sequence;
    };
    // The first entry whose creation number (or turn) is not below `sequence`.
    size_t LowerBound(uint64_t sequence) const;
    uint64_t KeyOf(const Component& component) const {
        return m_Order == Order::Creation ? component.m_Sequence : component.m_Turn;
    }
    void TakeOut(size_t index);

    Order m_Order;
    std::vector<Entry> m_Entries;
    size_t m_Holes = 0;
    size_t m_Cursor = 0;  // the entry a pass is at
    bool m_InPass = false;
};

template <class Visit>
void CreationOrderList::ForEach(Visit visit) {
    // One pass at a time: the world never runs a pass over a list from inside one.
    m_InPass = true;
    for (m_Cursor = 0; m_Cursor < m_Entries.size(); ++m_Cursor) {
        Component* component = m_Entries[m_Cursor].component;
        if (component && !visit(*component) && m_Entries[m_Cursor].component == component) TakeOut(m_Cursor);
    }
    m_InPass = false;
}

}  // namespace engine
