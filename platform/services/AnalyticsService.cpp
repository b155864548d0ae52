#include "platform/services/AnalyticsService.h"

#include <vector>

#include "engine/async/ServiceExceptions.h"
#include "engine/log/Log.h"
#include "platform/services/ServiceErrors.h"

namespace platform {

using Json = nlohmann::json;

namespace {

const char* CurrencyName(AnalyticsService::CurrencyType type) {
    return type == AnalyticsService::CurrencyType::Premium ? "premium" : "soft";
}

Json TransactionParameters(const AnalyticsService::ItemTransaction& item) {
    Json parameters{{"currencyType", CurrencyName(item.currencyType)},
                    {"transactionContext", item.transactionContext},
                    {"amount", item.amount},
                    {"itemId", item.itemId},
                    {"itemType", item.itemType},
                    {"level", item.level},
                    {"transactionId", item.transactionId}};
    if (item.balance) parameters["balance"] = *item.balance;
    return parameters;
}

}  // namespace

AnalyticsService& AnalyticsService::Instance() {
    static AnalyticsService service(PlatformServices::Instance());
    return service;
}

void AnalyticsService::Record(std::string name, Parameters parameters) {
    if (!parameters.is_object()) parameters = Json{{"value", std::move(parameters)}};
    m_Pending.push_back(Json{{"name", std::move(name)}, {"params", std::move(parameters)}, {"time", PlatformServices::NowMs()}});
    while (m_Pending.size() > k_MaxPending) m_Pending.pop_front();
    if (m_Pending.size() >= k_BatchSize && !m_AutoFlushRunning && m_Services.IsInitialized()) {
        m_AutoFlushRunning = true;
        engine::FireAndForget([](AnalyticsService* self) -> engine::Task<void> {
            try {
                co_await self->SendBatch();
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("Analytics events not sent yet: ") + e.what());
            }
            self->m_AutoFlushRunning = false;
        }(this));
    }
}

void AnalyticsService::CustomData(const std::string& eventName, Parameters parameters) {
    Record(eventName, std::move(parameters));
}

void AnalyticsService::GameStarted(Parameters parameters) { Record("gameStarted", std::move(parameters)); }

void AnalyticsService::LevelUp(int newLevel, Parameters parameters) {
    parameters["newLevel"] = newLevel;
    Record("levelUp", std::move(parameters));
}

void AnalyticsService::GameOver(Parameters parameters) { Record("gameOver", std::move(parameters)); }

void AnalyticsService::ItemAcquired(const ItemTransaction& item) { Record("itemAcquired", TransactionParameters(item)); }

void AnalyticsService::ItemSpent(const ItemTransaction& item) { Record("itemSpent", TransactionParameters(item)); }

void AnalyticsService::StoreOpened(CurrencyType storeType) {
    Record("storeOpened", Json{{"storeType", CurrencyName(storeType)}});
}

void AnalyticsService::FirstInteraction(const std::string& uniqueEventName) {
    Record("firstInteraction", Json{{"uniqueEventName", uniqueEventName}});
}

engine::Task<void> AnalyticsService::SendBatch() {
    std::vector<Json> batch;
    while (!m_Pending.empty() && batch.size() < k_BatchSize) {
        batch.push_back(std::move(m_Pending.front()));
        m_Pending.pop_front();
    }
    if (batch.empty()) co_return;
    Json body{{"events", batch}};
    HttpResponse response;
    try {
        response = co_await m_Services.Send(HttpRequest{"POST", "/v1/analytics/events", body.dump()}, true);
        // An ended session does not lose the events: they go without a player.
        if (response.status == 401)
            response = co_await m_Services.Send(HttpRequest{"POST", "/v1/analytics/events", body.dump()}, false);
    } catch (...) {
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) m_Pending.push_front(std::move(*it));
        throw;
    }
    if (response.Ok()) co_return;
    if (response.status == 0 || response.status >= 500) {
        // Worth another try later.
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) m_Pending.push_front(std::move(*it));
        while (m_Pending.size() > k_MaxPending) m_Pending.pop_front();
    }
    ThrowServiceError(ServiceArea::Analytics, response);
}

engine::Task<void> AnalyticsService::FlushAsync() {
    while (!m_Pending.empty()) co_await SendBatch();
}

}  // namespace platform
