#include "server/api/RemoteDocumentApi.h"

#include "protocol/Fields.h"
#include "protocol/Routes.h"
#include "server/api/HttpJson.h"

namespace server {

void RemoteDocumentApi::Register(Router& http) {
    http.Get(protocol::routes::k_PermissionDocument, HttpJson::Guard([this](const HttpRequest&, HttpResponse& response) {
                 auto stored = m_Context.storage.LoadDocument(k_DocumentName);
                 response.status = 200;
                 response.SetHeader("Cache-Control", "no-cache");
                 response.SetContent(stored ? *stored : m_Context.config.defaultPermissionDocument.dump(),
                                      "application/json");
             }));
}

engine::Result<void> RemoteDocumentApi::Check(const nlohmann::json& document, size_t maxBytes) {
    if (!document.is_object()) return engine::Failure("The document must be a JSON object.");
    if (document.dump().size() > maxBytes)
        return engine::Failure("The document is larger than " + std::to_string(maxBytes) + " bytes.");
    using namespace protocol::permission;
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
