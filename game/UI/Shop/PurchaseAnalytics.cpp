/*
 * Reports a purchase to the analytics service as one acquired event, followed by a spent event for
 * each currency with a price above zero. They share one transaction id, which ties them together.
 * A single record is filled once and altered between the calls, so the order of the assignments
 * matters.
 */
#include "game/UI/Shop/PurchaseAnalytics.h"

#include <array>
#include <cstdint>
#include <random>

#include "game/PlayerData/GameData.h"
#include "platform/services/AnalyticsService.h"

namespace game {

void PurchaseAnalytics::Report(platform::AnalyticsService& service, const std::string& itemId,
                               const std::string& itemType, int coinPrice, int premiumPrice, const GameData& after) {
    using Currency = platform::AnalyticsService::CurrencyType;
    platform::AnalyticsService::ItemTransaction item;
    item.transactionContext = k_Context;
    item.itemId = itemId;
    item.itemType = itemType;
    item.level = std::to_string(after.rank);
    item.transactionId = NewTransactionId();

    item.currencyType = Currency::Soft;
    item.amount = 1;
    service.ItemAcquired(item);
    // An item at 100 coins and 0 premium sends one spent event; a free item sends none.
    if (coinPrice > 0) {
        item.amount = coinPrice;
        item.balance = after.coins;
        service.ItemSpent(item);
    }
    if (premiumPrice > 0) {
        // The record still says soft currency here, so the type has to change along with the
        // amount and balance.
        item.currencyType = Currency::Premium;
        item.amount = premiumPrice;
        item.balance = after.premium;
        service.ItemSpent(item);
    }
}

std::string PurchaseAnalytics::NewTransactionId() {
    // Ids must differ between devices and sessions, so they do not come from the game's
    // seeded random numbers.
    thread_local std::mt19937_64 generator = [] {
        // Runs once per thread, at its first id; each thread then draws from its own generator
        // without a lock.
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const uint64_t word = generator();
        for (size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
    }
    // Keeps the low four bits and sets the high ones: 0xAB becomes 0x4B.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the standard variant
    constexpr const char* k_Digits = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes split the 32 digits into groups of 8, 4, 4, 4 and 12, which
        // makes the 36 characters reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += k_Digits[bytes[i] >> 4];
        id += k_Digits[bytes[i] & 0x0F];
    }
    return id;
}

}  // namespace game
