#pragma once

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace engine {

// A read-mostly table of entries by key (the game's themes, characters, power-ups). It is
// absent until filled, and separately reports whether it is loaded: some games raise that
// flag when the table is filled, others at a moment of their own.
template <class Key, class Entry>
class Catalogue {
public:
    using Map = std::map<Key, Entry, std::less<>>;

    // Filling and emptying.
    // Replaces the entries; the catalogue is present from now on (empty or not).
    void Fill(Map entries) { m_Entries = std::move(entries); }
    // Back to absent and not loaded.
    void Clear() {
        m_Entries.reset();
        m_Loaded = false;
    }
    void MarkLoaded() { m_Loaded = true; }

    // Reading.
    // The entry under that key; null when absent or not there.
    template <class K>
    const Entry* Find(const K& key) const {
        if (!m_Entries) return nullptr;
        auto found = m_Entries->find(key);
        return found == m_Entries->end() ? nullptr : &found->second;
    }
    // Every entry by key; null while the catalogue is absent.
    const Map* all() const { return m_Entries ? &*m_Entries : nullptr; }
    bool loaded() const { return m_Loaded; }

private:
    std::optional<Map> m_Entries;
    bool m_Loaded = false;
};

}  // namespace engine
