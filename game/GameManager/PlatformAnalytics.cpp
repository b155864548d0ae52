#include "game/GameManager/PlatformAnalytics.h"

#include "platform/services/AnalyticsService.h"

namespace game {

PlatformAnalytics::PlatformAnalytics(platform::AnalyticsService& service) : m_Service(service) {}

void PlatformAnalytics::CustomEvent(const std::string& name, const AnalyticsParameters& parameters) {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : parameters)
        std::visit([&](const auto& plain) { values[key] = plain; }, value);
    m_Service.CustomData(name, std::move(values));
}

}  // namespace game
