#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/async/Task.h"
#include "platform/services/PlatformServices.h"

namespace platform {

// Game analytics. Recording an event is immediate and never fails: events wait in memory
// and go to the server in batches, when a batch is full or when FlushAsync is awaited
// (the game does so when it quits). Events of a batch the server could not be reached for
// are kept for the next flush, up to a bound.
class AnalyticsService {
public:
    using Parameters = nlohmann::json;  // an object of named values

    enum class CurrencyType { Soft, Premium };

    // What an item event tells: the currency, where it happened, how much, the item, the
    // balance afterwards (when known), the kind of item, the player's level and an id that
    // ties the events of one transaction together.
    struct ItemTransaction {
        CurrencyType currencyType = CurrencyType::Soft;
        std::string transactionContext;
        int amount = 0;
        std::string itemId;
        std::optional<int> balance;
        std::string itemType;
        std::string level;
        std::string transactionId;
    };

    static AnalyticsService& Instance();  // bound to PlatformServices::Instance()

    explicit AnalyticsService(PlatformServices& services) : m_Services(services) {}

    // Custom events
    void CustomData(const std::string& eventName, Parameters parameters = Parameters::object());

    // Standard events
    void GameStarted(Parameters parameters = Parameters::object());
    void LevelUp(int newLevel, Parameters parameters = Parameters::object());
    void GameOver(Parameters parameters = Parameters::object());
    void ItemAcquired(const ItemTransaction& item);
    void ItemSpent(const ItemTransaction& item);
    void StoreOpened(CurrencyType storeType);
    void FirstInteraction(const std::string& uniqueEventName);

    // Sends everything recorded so far. Fails with RequestFailedException when the server
    // cannot be reached (the events stay queued) or refuses a batch (that batch is dropped).
    engine::Task<void> FlushAsync();

    size_t PendingCount() const { return m_Pending.size(); }

    static constexpr size_t k_BatchSize = 50;     // events per request
    static constexpr size_t k_MaxPending = 2000;  // the oldest go first beyond this

private:
    void Record(std::string name, Parameters parameters);
    engine::Task<void> SendBatch();

    PlatformServices& m_Services;
    std::deque<nlohmann::json> m_Pending;
    bool m_AutoFlushRunning = false;
};

}  // namespace platform
