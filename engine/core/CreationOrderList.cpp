/*
 * Keeps components in a vector sorted by rising key, so a binary search finds an entry. Taking one
 * out only nulls its pointer and counts a hole; the key stays behind, which keeps the vector
 * searchable and lets the same component refill its old place. Erasing the holes shifts indexes,
 * so it waits until no pass is counting by them.
 */
#include "engine/core/CreationOrderList.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace engine {

size_t CreationOrderList::LowerBound(uint64_t sequence) const {
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), sequence,
                               [](const Entry& entry, uint64_t value) { return entry.sequence < value; });
    return static_cast<size_t>(it - m_Entries.begin());
}

void CreationOrderList::Insert(Component& component) {
    const uint64_t sequence = KeyOf(component);
    // The newest component (made now, or a reused one renewed) goes at the end.
    if (m_Entries.empty() || m_Entries.back().sequence < sequence) {
        m_Entries.push_back(Entry{&component, sequence});
        return;
    }
    const size_t index = LowerBound(sequence);
    if (index < m_Entries.size() && m_Entries[index].sequence == sequence) {
        if (!m_Entries[index].component) {
            m_Entries[index].component = &component;
            --m_Holes;
        }
        return;
    }
    m_Entries.insert(m_Entries.begin() + static_cast<std::ptrdiff_t>(index), Entry{&component, sequence});
    // An entry placed before the pass's position moves that position on by one.
    if (m_InPass && index <= m_Cursor) ++m_Cursor;
}

void CreationOrderList::Remove(Component& component) {
    // The search goes by the component's current key, so it must still be the one it was inserted
    // with.
    const size_t index = LowerBound(KeyOf(component));
    if (index < m_Entries.size() && m_Entries[index].component == &component) TakeOut(index);
}

bool CreationOrderList::Contains(const Component& component) const {
    const size_t index = LowerBound(KeyOf(component));
    return index < m_Entries.size() && m_Entries[index].component == &component;
}

void CreationOrderList::TakeOut(size_t index) {
    m_Entries[index].component = nullptr;
    ++m_Holes;
}

void CreationOrderList::Compact() {
    // Holes are closed from one eighth of the entries up: of 100 entries, 12 holes (96 < 100) stay
    // and 13 (104) go.
    if (m_InPass || m_Holes == 0 || m_Holes * 8 < m_Entries.size()) return;
    std::erase_if(m_Entries, [](const Entry& entry) { return entry.component == nullptr; });
    m_Holes = 0;
}

}  // namespace engine
