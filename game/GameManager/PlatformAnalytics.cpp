/*
 * Turns the game's event parameters into JSON and passes each event to the analytics service; item
 * events go through as they are.
 */
#include "game/GameManager/PlatformAnalytics.h"

#include "platform/services/AnalyticsService.h"

namespace game {

namespace {

nlohmann::json ToJson(const AnalyticsParameters& parameters) {
    // Starting from an object makes an empty parameter map give {} and not null.
    nlohmann::json values = nlohmann::json::object();
    // Visiting the variant keeps each value's own JSON type: true stays a boolean and 3 a number,
    // not text.
    for (const auto& [key, value] : parameters)
        std::visit([&](const auto& plain) { values[key] = plain; }, value);
    return values;
}

}  // namespace

PlatformAnalytics::PlatformAnalytics(platform::AnalyticsService& service) : m_Service(service) {}

void PlatformAnalytics::CustomEvent(const std::string& name, const AnalyticsParameters& parameters) {
    m_Service.CustomData(name, ToJson(parameters));
}

void PlatformAnalytics::GameStarted(const AnalyticsParameters& parameters) { m_Service.GameStarted(ToJson(parameters)); }

void PlatformAnalytics::LevelUp(int newLevel, const AnalyticsParameters& parameters) {
    m_Service.LevelUp(newLevel, ToJson(parameters));
}

void PlatformAnalytics::GameOver(const AnalyticsParameters& parameters) { m_Service.GameOver(ToJson(parameters)); }

void PlatformAnalytics::ItemAcquired(const ItemTransaction& item) { m_Service.ItemAcquired(item); }

}  // namespace game
