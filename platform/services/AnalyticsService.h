#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/async/Task.h"
#include "platform/services/ItemTransaction.h"
#include "platform/services/ServiceClient.h"

namespace platform {

// Game analytics. Recording an event is immediate and never fails: events wait in memory
// and go to the server in batches, when a batch is full or when FlushAsync is awaited
// (the game does so when it quits). Events of a batch the server could not be reached for
// are kept for the next flush, up to a bound.
class AnalyticsService : public ServiceClient<AnalyticsService> {
public:
    using Parameters = nlohmann::json;  // an object of named values

    using ItemTransaction = platform::ItemTransaction;
    using CurrencyType = ItemTransaction::Currency;

    explicit AnalyticsService(PlatformServices& services)
        : ServiceClient(services), m_Queue(std::make_shared<Queue>()) {}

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

    size_t pendingCount() const { return m_Queue->pending.size(); }
    // The events waiting to go out, oldest first, each {name, params, time} as it will be sent.
    const std::deque<nlohmann::json>& pendingEvents() const { return m_Queue->pending; }
    // True while a batch that went out by itself is still on its way.
    bool isSending() const { return m_Queue->autoFlushRunning; }

    static constexpr size_t k_BatchSize = 50;     // events per request
    static constexpr size_t k_MaxPending = 2000;  // the oldest go first beyond this

private:
    // Shared with batches on their way, so that the service may go away before they land.
    struct Queue {
        std::deque<nlohmann::json> pending;
        bool autoFlushRunning = false;
    };

    void Record(std::string name, Parameters parameters);
    // Takes up to a batch of events off the front of the queue, as a JSON array.
    static nlohmann::json TakeBatch(Queue& queue);
    static std::string BatchBody(const nlohmann::json& batch);
    // Puts a batch that did not go out back in front of the queue.
    static void GiveBack(Queue& queue, nlohmann::json& batch);
    static engine::Task<void> SendBatch(const std::shared_ptr<Queue>& sharedQueue, PlatformServices& services);

    std::shared_ptr<Queue> m_Queue;
};

}  // namespace platform
