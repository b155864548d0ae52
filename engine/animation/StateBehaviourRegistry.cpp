/*
 * Maps behaviour names to factories in one shared registry, and builds a behaviour by looking up
 * its name and calling the factory found. The map has no lock, so registration must not overlap
 * use on another thread.
 */
#include "engine/animation/StateBehaviourRegistry.h"

namespace engine {

StateBehaviourRegistry& StateBehaviourRegistry::Instance() {
    static StateBehaviourRegistry registry;
    return registry;
}

// Registering a name again replaces its earlier factory.
void StateBehaviourRegistry::Register(std::string name, Factory factory) { m_Factories[std::move(name)] = std::move(factory); }

void StateBehaviourRegistry::Unregister(std::string_view name) {
    if (auto it = m_Factories.find(name); it != m_Factories.end()) m_Factories.erase(it);
}

bool StateBehaviourRegistry::Has(std::string_view name) const { return m_Factories.contains(name); }

std::unique_ptr<StateBehaviour> StateBehaviourRegistry::Create(std::string_view name, const nlohmann::json& settings) const {
    auto it = m_Factories.find(name);
    if (it == m_Factories.end()) return nullptr;
    return it->second(settings);
}

}  // namespace engine
