#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/Result.h"
#include "server/api/ApiContext.h"
#include "server/http/Router.h"

namespace server {

// The operators' switch document, open to everyone:
//   GET /permissionData.json
// It is the stored document, or the configured default until an operator stores one. Every
// game start reads it, so it is served from memory: what this process stores at once, and
// what another process sharing the storage stored within about a second.
class RemoteDocumentApi {
public:
    static constexpr const char* k_DocumentName = "permissionData";
    using BackgroundRunner = std::function<bool(std::function<void()>)>;

    explicit RemoteDocumentApi(ApiContext context);

    void Register(Router& http);

    // The document as this process has just stored it.
    void Stored(std::string documentJson);
    // Where the reload from storage runs (the worker pool), off the I/O threads; without
    // one it runs in the request.
    void SetBackgroundRunner(BackgroundRunner runner) { m_Runner = std::move(runner); }

    // Fails with what is wrong with a document an operator wants to store. The game reads
    // the known members with fixed types, so those types are checked here.
    static engine::Result<void> Check(const nlohmann::json& document, size_t maxBytes);

private:
    using Clock = std::chrono::steady_clock;
    struct Copy {
        std::string text;
        Clock::time_point loadedAt;
    };

    std::shared_ptr<const Copy> Current() const;
    void Reload();

    ApiContext m_Context;
    BackgroundRunner m_Runner;
    mutable std::mutex m_Mutex;
    std::shared_ptr<const Copy> m_Copy;
    std::uint64_t m_Generation = 0;  // counts stores, so a reload that read before one does not undo it
    std::atomic<bool> m_Reloading{false};
};

}  // namespace server
