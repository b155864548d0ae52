#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/Result.h"
#include "server/api/ApiContext.h"
#include "server/http/Router.h"

namespace server {

// The operators' switch document, open to everyone:
//   GET /permissionData.json
// It is the stored document, or the configured default until an operator stores one.
class RemoteDocumentApi {
public:
    static constexpr const char* k_DocumentName = "permissionData";

    explicit RemoteDocumentApi(ApiContext context) : m_Context(context) {}

    void Register(Router& http);

    // Fails with what is wrong with a document an operator wants to store. The game reads
    // the known members with fixed types, so those types are checked here.
    static engine::Result<void> Check(const nlohmann::json& document, size_t maxBytes);

private:
    ApiContext m_Context;
};

}  // namespace server
