#pragma once

#include <string>

#include "server/http/HttpHeaders.h"

namespace server {

// What a handler answers: a status, header fields and a body. The transport adds the
// framing (Content-Length, Connection) itself.
struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    std::string body;

    // One field of this name, replacing any before it.
    void SetHeader(std::string name, std::string value) { headers.Set(std::move(name), std::move(value)); }
    void SetContent(std::string content, std::string contentType) {
        body = std::move(content);
        headers.Set("Content-Type", std::move(contentType));
    }
};

}  // namespace server
