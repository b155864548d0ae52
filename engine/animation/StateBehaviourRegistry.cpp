#include "engine/animation/StateBehaviourRegistry.h"

namespace engine {

std::map<std::string, StateBehaviourRegistry::Factory, std::less<>>& StateBehaviourRegistry::Factories() {
    static std::map<std::string, Factory, std::less<>> factories;
    return factories;
}

void StateBehaviourRegistry::Register(std::string name, Factory factory) {
    Factories()[std::move(name)] = std::move(factory);
}

void StateBehaviourRegistry::Unregister(std::string_view name) {
    auto& factories = Factories();
    if (auto it = factories.find(name); it != factories.end()) factories.erase(it);
}

bool StateBehaviourRegistry::Has(std::string_view name) { return Factories().contains(name); }

std::unique_ptr<StateBehaviour> StateBehaviourRegistry::Create(std::string_view name, const nlohmann::json& settings) {
    auto& factories = Factories();
    auto it = factories.find(name);
    if (it == factories.end()) return nullptr;
    return it->second(settings);
}

}  // namespace engine
