/*
 * Turns a downloaded JSON text into the permission switches that other code reads. FetchRemoteData
 * awaits the request, has FromJson check and convert the whole body, and only then lets
 * ProcessFetchedData replace the kept document, so a bad text never leaves it half updated. Before
 * the first successful download the defaults apply: switches off, texts empty.
 */
#include "game/Remote/RemotePermissionManager.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "platform/http/WebRequest.h"
#include "platform/services/PlatformServices.h"
#include "protocol/Fields.h"
#include "protocol/Routes.h"

namespace game {

namespace {

// Absent and null both read as empty text, but another type throws: the number 5 is refused rather
// than turned into "5".
std::string TextMember(const nlohmann::json& document, const char* key) {
    auto found = document.find(key);
    if (found == document.end() || found->is_null()) return {};
    if (!found->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a text");
    return found->get<std::string>();
}

bool SwitchMember(const nlohmann::json& document, const char* key) {
    auto found = document.find(key);
    if (found == document.end() || found->is_null()) return false;
    if (!found->is_boolean()) throw std::runtime_error(std::string("\"") + key + "\" is not true or false");
    return found->get<bool>();
}

}  // namespace

RemotePermissionManager::PermissionData RemotePermissionManager::PermissionData::FromJson(const std::string& text) {
    nlohmann::json document;
    // The parser's own exception type is replaced by std::runtime_error, so callers handle one
    // type for bad syntax and wrong member types alike.
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(std::string("The permission document is not JSON: ") + error.what());
    }
    if (!document.is_object()) throw std::runtime_error("The permission document is not a JSON object");
    using namespace protocol::permission;
    PermissionData data;
    data.activeVersionAndroid = TextMember(document, k_ActiveVersionAndroid);
    data.activeVersionIOS = TextMember(document, k_ActiveVersionIOS);
    data.checkExistingPlayerfromPrevLeaderboard = SwitchMember(document, k_CheckExistingPlayerfromPrevLeaderboard);
    data.enableGameplay = SwitchMember(document, k_EnableGameplay);
    data.enableLeaderboard = SwitchMember(document, k_EnableLeaderboard);
    data.enableStore = SwitchMember(document, k_EnableStore);
    data.msgLeaderboard = TextMember(document, k_MsgLeaderboard);
    data.msgMainMenu = TextMember(document, k_MsgMainMenu);
    return data;
}

void RemotePermissionManager::OnCreate() {
    if (RemotePermissionManager* other = s_Instance.Get(); other && other != this) {
        world().Destroy(gameObject());
        return;
    }
    s_Instance = this;
    world().DontDestroyOnLoad(gameObject());
}

void RemotePermissionManager::OnDestroy() {
    // A duplicate removed by OnCreate must not clear the registration of the manager that stays,
    // hence the comparison.
    if (s_Instance.Get() == this) s_Instance = nullptr;
}

engine::Task<void> RemotePermissionManager::FetchRemoteData() {
    engine::Handle<RemotePermissionManager> self(this);
    std::string url = databaseUrl;
    if (url.empty()) url = platform::PlatformServices::Instance().ServerUrl() + protocol::routes::k_PermissionDocument;
    auto request = std::make_shared<platform::WebRequest>(url);
    co_await request->SendAsync();
    // The manager may be destroyed while the request runs; members are used from here on, so the
    // coroutine ends in that case.
    if (!self) co_return;
    std::int64_t status = request->responseCode();
    if (request->result() == platform::WebRequest::Result::Success) {
        std::string body = request->text();
        // An unreadable document faults here, before anything is stored.
        PermissionData data = PermissionData::FromJson(body);
        engine::Log::Info("Fetched Data: " + body);
        ProcessFetchedData(std::move(data));
    } else {
        engine::Log::Error("Error: " + request->error());
    }
    // Written last, so a throw from FromJson leaves the earlier status in place. A failed request
    // does reach this line: statusCode changes while permissionData keeps the previous document.
    statusCode = status;
    engine::Log::Info("Status code: " + std::to_string(statusCode));
}

void RemotePermissionManager::ProcessFetchedData(PermissionData data) {
    if (RemotePermissionManager* manager = Instance()) manager->permissionData = std::move(data);
}

bool RemotePermissionManager::CheckVersion() const {
    const std::string& running = engine::Device::Instance().App().version();
    engine::Log::Info("Application version: " + running);
    engine::Log::Info("iOS version in the document: " + permissionData.activeVersionIOS);
    // Plain text equality, with no ordering of versions: "1.2" against "1.2.0" is false, and so is
    // a running version newer than the one named.
    return running == permissionData.activeVersionAndroid;
}

}  // namespace game
