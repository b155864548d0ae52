#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/animation/StateBehaviour.h"

namespace engine {

// Behaviour classes by name, so that graph files can attach them to states:
//   "behaviours": ["RestartRunning", {"type": "RandomAnimation", "parameter": "Idle", "count": 3}]
// The factory receives the entry's object (empty for a bare name) to read its fields from.
// The game registers its classes before it loads any graph.
class StateBehaviourRegistry {
public:
    using Factory = std::function<std::unique_ptr<StateBehaviour>(const nlohmann::json& settings)>;

    static StateBehaviourRegistry& Instance();

    void Register(std::string name, Factory factory);
    template <class T>
    void Register(std::string name) {
        Register(std::move(name), [](const nlohmann::json&) { return std::make_unique<T>(); });
    }
    void Unregister(std::string_view name);
    bool Has(std::string_view name) const;
    // Null when nothing is registered under that name.
    std::unique_ptr<StateBehaviour> Create(std::string_view name, const nlohmann::json& settings) const;

private:
    StateBehaviourRegistry() = default;

    std::map<std::string, Factory, std::less<>> m_Factories;
};

}  // namespace engine
