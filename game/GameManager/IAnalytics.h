#pragma once

#include <map>
#include <string>
#include <variant>

#include "platform/services/ItemTransaction.h"

namespace game {

using AnalyticsValue = std::variant<bool, int, float, double, std::string>;
using AnalyticsParameters = std::map<std::string, AnalyticsValue>;

// One item event, as the analytics service sends it.
using ItemTransaction = platform::ItemTransaction;

// The analytics service as the game reports to it: every event, the game's own and the
// service's standard ones, goes through here with its parameters as AnalyticsParameters.
// Sending happens in the background; failures reach only the log.
class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void CustomEvent(const std::string& name, const AnalyticsParameters& parameters) = 0;

    // Standard events
    virtual void GameStarted(const AnalyticsParameters& parameters) = 0;
    virtual void LevelUp(int newLevel, const AnalyticsParameters& parameters) = 0;
    virtual void GameOver(const AnalyticsParameters& parameters) = 0;
    virtual void ItemAcquired(const ItemTransaction& item) = 0;
};

}  // namespace game
