#pragma once

#include <string>

namespace platform {
class AnalyticsService;
}

namespace game {

class GameData;

// How the shop tells analytics about a purchase: the item acquired, then what it cost in
// each currency that was paid, all under one new transaction id and the player's level.
class PurchaseAnalytics {
public:
    static constexpr const char* k_Context = "store";

    // `after` is the profile once the price is paid (the balances go with the events).
    static void Report(platform::AnalyticsService& service, const std::string& itemId, const std::string& itemType,
                       int coinPrice, int premiumPrice, const GameData& after);
    // A new random id, 36 characters: lower-case hexadecimal digits in groups of 8-4-4-4-12.
    static std::string NewTransactionId();
};

}  // namespace game
