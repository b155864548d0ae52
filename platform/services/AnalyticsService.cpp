/*
 * Records game events in memory and sends them to the game server in JSON batches. The event
 * methods all end in Record, which appends to a shared queue and, once a full batch is waiting,
 * starts one background send; FlushAsync instead sends batch after batch until the queue is empty.
 * Both paths go through SendBatch, which takes events off the queue first and puts them back only
 * when a retry makes sense. The queue is held by shared_ptr, so a send in progress can still
 * return events after the service object is gone.
 */
#include "platform/services/AnalyticsService.h"

#include <vector>

#include "platform/services/ServiceExceptions.h"
#include "engine/log/Log.h"
#include "platform/services/ServiceErrors.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"

namespace platform {

using Json = nlohmann::json;
namespace fields = protocol::fields;
namespace routes = protocol::routes;

namespace {

const char* CurrencyName(AnalyticsService::CurrencyType type) {
    return type == AnalyticsService::CurrencyType::Premium ? "premium" : "soft";
}

// The balance is added only when it is known, so a missing balance stays distinct from a balance
// of 0.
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

// Parameters that are not an object are wrapped, so 5 becomes {"value": 5} and every queued event
// has the same shape. Before initialisation events just collect, up to k_MaxPending.
void AnalyticsService::Record(std::string name, Parameters parameters) {
    if (!parameters.is_object()) parameters = Json{{"value", std::move(parameters)}};
    auto& pending = m_Queue->pending;
    pending.push_back(Json{{fields::k_EventName, std::move(name)},
                           {fields::k_Params, std::move(parameters)},
                           {fields::k_Time, PlatformServices::NowMs()}});
    while (pending.size() > k_MaxPending) pending.pop_front();
    // The flag allows one automatic send at a time. That send carries a single batch; if 50 or
    // more events still wait afterwards, the next Record starts another.
    if (pending.size() >= k_BatchSize && !m_Queue->autoFlushRunning && m_Services.isInitialized()) {
        m_Queue->autoFlushRunning = true;
        // The lambda captures nothing on purpose: captures would live in the temporary lambda
        // object, which is gone once this statement ends, while the coroutine runs on. Its own
        // copy of the pointer keeps the queue alive.
        engine::FireAndForget([](const std::shared_ptr<Queue>& sharedQueue, PlatformServices& services) -> engine::Task<void> {
            std::shared_ptr<Queue> queue = sharedQueue;
            try {
                co_await SendBatch(queue, services);
            } catch (const std::exception& e) {
                engine::Log::Warning(std::string("Analytics events not sent yet: ") + e.what());
            }
            // Reached after success and after a logged failure alike; otherwise one failed send
            // would stop automatic sending for good.
            queue->autoFlushRunning = false;
        }(m_Queue, m_Services));
    }
}

void AnalyticsService::CustomData(const std::string& eventName, Parameters parameters) {
    Record(eventName, std::move(parameters));
}

void AnalyticsService::GameStarted(Parameters parameters) { Record("gameStarted", std::move(parameters)); }

// The parameters must be an object or null here, since a named value is set on them before Record
// could wrap them.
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

// Walking the batch backwards keeps the order: batch [a, b] before queue [c] gives [a, b, c]. If
// new events filled the queue meanwhile, the oldest go: 1980 waiting plus 50 returned makes 2030,
// and the first 30 are dropped.
void AnalyticsService::GiveBack(Queue& queue, nlohmann::json& batch) {
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) queue.pending.push_front(std::move(*it));
    while (queue.pending.size() > k_MaxPending) queue.pending.pop_front();
}

std::string AnalyticsService::BatchBody(const Json& batch) {
    Json body = Json::object();
    body[fields::k_Events] = batch;
    return body.dump();
}

// Events leave the queue before they are sent, so an automatic send and an overlapping flush
// cannot take the same one. With 120 waiting, successive calls give 50, 50 and 20.
Json AnalyticsService::TakeBatch(Queue& queue) {
    Json batch = Json::array();
    while (!queue.pending.empty() && batch.size() < k_BatchSize) {
        batch.push_back(std::move(queue.pending.front()));
        queue.pending.pop_front();
    }
    return batch;
}

engine::Task<void> AnalyticsService::SendBatch(const std::shared_ptr<Queue>& sharedQueue, PlatformServices& services) {
    // A copy in the frame, made before the first wait. (Not a by-value parameter: g++ 12 at
    // -O2 releases such a parameter once too often.)
    std::shared_ptr<Queue> queue = sharedQueue;
    Json batch = TakeBatch(*queue);
    if (batch.empty()) co_return;
    HttpRequest request("POST", routes::k_AnalyticsEvents, BatchBody(batch));
    HttpResponse response;
    try {
        // Nothing but the queue is touched after this wait: the service may be gone by then.
        response = co_await services.Send(std::move(request), true);
    } catch (...) {
        GiveBack(*queue, batch);
        throw;
    }
    if (response.ok()) co_return;
    // Other refusals, such as a 400, are not given back: the same batch would be refused again and
    // block the events behind it.
    if (response.result == HttpResult::ConnectionError || response.status >= 500) GiveBack(*queue, batch);  // worth another try later
    ThrowServiceError(ServiceArea::Analytics, response);
}

// Works on local copies, since the service may be gone after the first wait. Events recorded while
// a batch is on its way are sent too, and a failing batch ends the loop through its exception.
engine::Task<void> AnalyticsService::FlushAsync() {
    auto queue = m_Queue;
    PlatformServices& services = m_Services;
    while (!queue->pending.empty()) {
        engine::Task<void> batch = SendBatch(queue, services);
        co_await batch;
    }
}

}  // namespace platform
