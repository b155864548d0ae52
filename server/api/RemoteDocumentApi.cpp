/*
 * Serves one JSON document from a copy in memory and refreshes that copy from storage once it is
 * over a second old. Requests share an immutable copy through a shared pointer, and the mutex is
 * held just to swap or read that pointer. A store in this process replaces the copy directly, and
 * a generation counter stops a slower reload from overwriting it.
 */
#include "server/api/RemoteDocumentApi.h"

#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "server/api/HttpJson.h"
#include "server/storage/Storage.h"

namespace server {

namespace {

// The age at which a request sets off a reload; without requests nothing is reloaded.
constexpr std::chrono::seconds k_ReloadAfter{1};

}  // namespace

// The first load happens here, so Current has a copy before a request comes. With no earlier copy
// to fall back on, a storage failure leaves the constructor as an exception.
RemoteDocumentApi::RemoteDocumentApi(ApiContext context) : m_Context(context) { Reload(); }

void RemoteDocumentApi::Register(Router& http) {
    // Served from memory, on the connection's own thread.
    http.Get(protocol::routes::k_PermissionDocument, HttpJson::Guard([this](const HttpRequest&, HttpResponse& response) {
                 // Holding the pointer keeps this text alive even if a reload swaps the copy
                 // meanwhile.
                 auto copy = Current();
                 // The exchange lets one request start the reload; others arriving meanwhile serve
                 // the copy they have.
                 if (Clock::now() - copy->loadedAt > k_ReloadAfter && !m_Reloading.exchange(true)) {
                     // A full pool means a busy server: the copy in hand will do a while longer.
                     if (!m_Runner) Reload();
                     else if (!m_Runner([this] { Reload(); })) m_Reloading = false;
                 }
                 response.status = 200;
                 response.SetHeader("Cache-Control", "no-cache");
                 response.SetContent(copy->text, "application/json");
             }), Router::Work::Quick);
}

std::shared_ptr<const RemoteDocumentApi::Copy> RemoteDocumentApi::Current() const {
    std::lock_guard lock(m_Mutex);
    return m_Copy;
}

void RemoteDocumentApi::Stored(std::string documentJson) {
    auto copy = std::make_shared<const Copy>(Copy{std::move(documentJson), Clock::now()});
    std::lock_guard lock(m_Mutex);
    m_Copy = std::move(copy);
    ++m_Generation;
}

// Reads storage without holding the mutex, so requests are not held up by it.
void RemoteDocumentApi::Reload() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_Mutex);
        generation = m_Generation;
    }
    std::shared_ptr<const Copy> copy;
    try {
        auto stored = m_Context.storage.LoadDocument(k_DocumentName);
        copy = std::make_shared<const Copy>(
            Copy{stored ? *stored : m_Context.config.defaultPermissionDocument.dump(), Clock::now()});
    } catch (const StorageError&) {
        // The storage is away for now: keep serving what is known, and try again later.
        auto known = Current();
        // Without a copy there is nothing to serve, so the failure goes on to the caller.
        if (!known) {
            m_Reloading = false;
            throw;
        }
        // The old text gets a new time, which puts off the next attempt by a second.
        copy = std::make_shared<const Copy>(Copy{known->text, Clock::now()});
    }
    {
        std::lock_guard lock(m_Mutex);
        // If Stored ran during the load, the counter went from, say, 4 to 5 and the loaded text is
        // dropped.
        if (m_Generation == generation) m_Copy = std::move(copy);
    }
    m_Reloading = false;
}

engine::Result<void> RemoteDocumentApi::Check(const nlohmann::json& document, size_t maxBytes) {
    if (!document.is_object()) return engine::Failure("The document must be a JSON object.");
    // The size is that of the compact dump, not of the text as it was sent.
    if (document.dump().size() > maxBytes)
        return engine::Failure("The document is larger than " + std::to_string(maxBytes) + " bytes.");
    using namespace protocol::permission;
    // Members that are absent pass, as do members not listed here; null does not pass for a listed
    // one.
    static const char* const texts[] = {k_ActiveVersionAndroid, k_ActiveVersionIOS, k_MsgLeaderboard, k_MsgMainMenu};
    static const char* const switches[] = {k_CheckExistingPlayerfromPrevLeaderboard, k_EnableGameplay,
                                           k_EnableLeaderboard, k_EnableStore};
    for (const char* key : texts)
        if (document.contains(key) && !document.at(key).is_string())
            return engine::Failure(std::string("\"") + key + "\" must be a string.");
    for (const char* key : switches)
        if (document.contains(key) && !document.at(key).is_boolean())
            return engine::Failure(std::string("\"") + key + "\" must be true or false.");
    return {};
}

}  // namespace server
