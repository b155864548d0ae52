#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Id.h"
#include "engine/log/Log.h"

namespace engine {

// A list of listeners that a widget calls: a button's click, a slider's new value.
// Listeners may add or remove listeners (themselves included) while being called; those
// added join from the next call. A listener that throws is logged and the others still run.
template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    ListenerId AddListener(Listener listener) {
        const ListenerId id{m_NextId++};
        m_Entries.push_back({id, std::make_shared<Listener>(std::move(listener))});
        return id;
    }

    // False when no listener has that id (already removed, or never added).
    bool RemoveListener(ListenerId id) {
        for (auto& entry : m_Entries)
            if (entry.id == id && entry.call) {
                entry.call.reset();
                m_HasHoles = true;
                Compact();
                return true;
            }
        return false;
    }

    void RemoveAllListeners() {
        for (auto& entry : m_Entries) entry.call.reset();
        m_HasHoles = true;
        Compact();
    }

    size_t listenerCount() const {
        size_t count = 0;
        for (const auto& entry : m_Entries) count += entry.call ? 1 : 0;
        return count;
    }

    void Invoke(Args... args) {
        ++m_Invoking;
        size_t count = m_Entries.size();
        for (size_t i = 0; i < count; ++i) {
            std::shared_ptr<Listener> call = m_Entries[i].call;  // survives its own removal
            if (!call) continue;
            try {
                (*call)(args...);
            } catch (const std::exception& error) {
                Log::Error(std::string("A UI listener failed: ") + error.what());
            }
        }
        --m_Invoking;
        Compact();
    }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Listener> call;  // empty once removed
    };

    void Compact() {
        if (m_Invoking > 0 || !m_HasHoles) return;
        std::erase_if(m_Entries, [](const Entry& entry) { return !entry.call; });
        m_HasHoles = false;
    }

    std::vector<Entry> m_Entries;
    uint64_t m_NextId = 1;
    int m_Invoking = 0;
    bool m_HasHoles = false;
};

}  // namespace engine
