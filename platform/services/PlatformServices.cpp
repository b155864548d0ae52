/*
 * Holds what the service classes share: the options, the HTTP client and the player's session.
 * InitializeAsync must complete before Session, ServerUrl or Send is used; until then, and again
 * after Shutdown, they throw RequestFailedException. Send runs the blocking HTTP call on a worker
 * and hands the answer back to the awaiting coroutine.
 */
#include "platform/services/PlatformServices.h"

#include <chrono>
#include <stdexcept>

#include "engine/device/DataFiles.h"
#include "platform/services/ServiceExceptions.h"

namespace platform {
namespace {

const char* const k_SessionFile = "service-session.json";

}  // namespace

PlatformServices& PlatformServices::Instance() {
    static PlatformServices services;
    return services;
}

PlatformServices::PlatformServices() = default;
PlatformServices::~PlatformServices() = default;

// Wall-clock time since the Unix epoch, so it follows changes to the device's clock and may step
// backwards; not suited to measuring durations.
std::int64_t PlatformServices::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Everything is built in locals and stored only at the end, so a failed start leaves the previous
// state untouched. Status 0 in the errors means that no server answer was involved.
engine::Task<void> PlatformServices::InitializeAsync(PlatformOptions options) {
    std::shared_ptr<HttpClient> http;
    try {
        http = std::make_shared<HttpClient>(options.serverUrl, options.timeouts);
    } catch (const std::invalid_argument& e) {
        throw RequestFailedException(0, std::string("The platform services cannot start: ") + e.what() + ".");
    }
    if (options.dataFolder.empty())
        throw RequestFailedException(0, "The platform services cannot start: no data folder was given.");
    auto session = std::make_unique<ServiceSession>(options.dataFolder / k_SessionFile);
    // Disk work goes to a worker, like network work.
    // (The work captures only pointers into this frame: objects with destructors inside a
    // co_await expression are not safe with every compiler.)
    engine::Result<void> started =
        co_await engine::RunOnWorker([folder = &options.dataFolder, s = session.get()]() -> engine::Result<void> {
            if (engine::Result<void> created = engine::DataFiles::CreateFolder(*folder); !created)
                return engine::Failure("cannot create the data folder: " + created.error());
            s->Load(NowMs());
            return {};
        });
    if (!started)
        throw RequestFailedException(0, "The platform services cannot start: " + started.error() + ".");
    // The options may be moved only now, as the worker held a pointer to their folder. Client and
    // session are set together with no wait between, so neither is seen without the other.
    m_Options = std::move(options);
    m_Http = std::move(http);
    m_Session = std::move(session);
}

// Requests already on their way hold their own reference to the client and can still finish.
void PlatformServices::Shutdown() {
    m_Http.reset();
    m_Session.reset();
}

void PlatformServices::RequireInitialized() const {
    // Checking the client is enough, since the session is set and cleared along with it.
    if (!m_Http)
        throw RequestFailedException(
            0, "The platform services are not initialised: call PlatformServices::InitializeAsync first.");
}

// The reference is valid only until Shutdown or the next successful InitializeAsync, which destroy
// this session.
ServiceSession& PlatformServices::Session() {
    RequireInitialized();
    return *m_Session;
}

const std::string& PlatformServices::ServerUrl() const {
    RequireInitialized();
    return m_Http->baseUrl();
}

// The token is read before the work moves to the worker, so the worker never touches the session.
// It replaces one the caller had set. The request is a by-value parameter, so the pointer given to
// the worker stays valid in this frame.
engine::Task<HttpResponse> PlatformServices::Send(HttpRequest request, bool withSession) {
    RequireInitialized();
    if (withSession) request.bearerToken = m_Session->token();
    std::shared_ptr<HttpClient> http = m_Http;  // kept alive until the answer is in
    HttpResponse response = co_await engine::RunOnWorker([client = http.get(), r = &request] { return client->Send(*r); });
    co_return response;
}

}  // namespace platform
