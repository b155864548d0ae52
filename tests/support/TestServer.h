#pragma once

// A real tarnwick-server on loopback for tests: its own temporary data folder, a cheap
// password hash, a clock the test can move forward, and a small raw HTTP helper.

#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "server/Server.h"

namespace tarnwick_test {

constexpr const char* k_AdminToken = "test-admin-token-7c1e";

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_Path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

class TestServer {
public:
    using Tweak = std::function<void(server::ServerConfig&)>;

    explicit TestServer(const Tweak& tweak = {}) : m_Offset(std::make_shared<std::atomic<std::int64_t>>(0)) {
        server::ServerConfig config;
        config.host = "127.0.0.1";
        config.port = 0;
        config.dataFolder = m_Folder.Path() / "server";
        config.hashCost = server::PasswordHasher::Cost::Minimum;
        config.threads = 8;
        config.fullSync = false;
        config.keepAliveSeconds = 1;  // a stop waits this long for open connections
        config.adminToken = k_AdminToken;
        config.clock = [offset = m_Offset] { return server::ServerConfig::SystemNow() + offset->load(); };
        if (tweak) tweak(config);
        m_Server = std::make_unique<server::Server>(std::move(config));
        m_Server->Start();
    }

    std::string Url() const { return m_Server->Url(); }
    server::Server& Get() { return *m_Server; }
    const std::filesystem::path& Folder() const { return m_Folder.Path(); }
    std::filesystem::path DatabaseFile() const { return m_Folder.Path() / "server" / "tarnwick.db"; }
    // Moves the server's clock forward.
    void Advance(std::chrono::milliseconds by) { *m_Offset += by.count(); }
    std::int64_t Now() const { return server::ServerConfig::SystemNow() + m_Offset->load(); }

private:
    TempFolder m_Folder;
    std::shared_ptr<std::atomic<std::int64_t>> m_Offset;
    std::unique_ptr<server::Server> m_Server;
};

// Plain HTTP calls, for what the game's clients never send (broken bodies, foreign tokens).
struct RawAnswer {
    int status = 0;
    std::string body;
    nlohmann::json json;  // null when the body is not JSON
};

class RawApi {
public:
    explicit RawApi(const std::string& url) : m_Client(url) {
        m_Client.set_connection_timeout(std::chrono::seconds(5));
        m_Client.set_read_timeout(std::chrono::seconds(10));
    }

    RawAnswer Call(const std::string& method, const std::string& target, const std::string& body = "",
                   const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        httplib::Result result{nullptr, httplib::Error::Unknown};
        if (method == "GET") result = m_Client.Get(target, headers);
        else if (method == "POST") result = m_Client.Post(target, headers, body, "application/json");
        else if (method == "PUT") result = m_Client.Put(target, headers, body, "application/json");
        else result = m_Client.Delete(target, headers, body, "application/json");
        RawAnswer answer;
        if (!result) return answer;
        answer.status = result->status;
        answer.body = result->body;
        answer.json = nlohmann::json::parse(answer.body, nullptr, false);
        if (answer.json.is_discarded()) answer.json = nullptr;
        return answer;
    }

    // Signs up and returns the session token.
    std::string SignUp(const std::string& username, const std::string& password = "Secret.Pass1") {
        auto answer = Call("POST", "/v1/accounts/sign-up",
                           nlohmann::json{{"username", username}, {"password", password}}.dump());
        if (answer.status != 201) throw std::runtime_error("sign-up failed: " + answer.body);
        return answer.json.at("sessionToken").get<std::string>();
    }

private:
    httplib::Client m_Client;
};

}  // namespace tarnwick_test
