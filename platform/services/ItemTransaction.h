#pragma once

#include <optional>
#include <string>

namespace platform {

// What an item event tells: the currency, where it happened, how much, the item, the balance
// afterwards (when known), the kind of item, the player's level and an id that ties the events
// of one transaction together.
struct ItemTransaction {
    enum class Currency { Soft, Premium };
    Currency currencyType = Currency::Soft;
    std::string transactionContext;
    int amount = 0;
    std::string itemId;
    std::optional<int> balance;
    std::string itemType;
    std::string level;
    std::string transactionId;
};

}  // namespace platform
