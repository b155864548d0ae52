#include "server/Server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/log/Log.h"
#include "server/api/AccountsApi.h"
#include "server/api/AdminApi.h"
#include "server/api/AnalyticsApi.h"
#include "server/api/CloudSaveApi.h"
#include "server/api/HttpJson.h"
#include "server/api/LeaderboardApi.h"
#include "server/api/RemoteDocumentApi.h"
#include "server/storage/SqliteStorage.h"

namespace server {

Server::Server(ServerConfig config) : m_Config(std::move(config)) {}

Server::~Server() { Stop(); }

void Server::Start() {
    if (m_Http) throw std::logic_error("the server is started already");
    std::error_code error;
    std::filesystem::create_directories(m_Config.dataFolder, error);
    if (error) throw std::runtime_error("cannot create the data folder " + m_Config.dataFolder.string() + ": " +
                                        error.message());
    m_Storage = std::make_unique<SqliteStorage>(m_Config.dataFolder / "tarnwick.db", m_Config.fullSync,
                                                m_Config.threads + 1);
    m_Storage->DeleteExpiredSessions(m_Config.clock());

    ApiContext context{m_Config, *m_Storage};
    m_Accounts = std::make_unique<AccountsApi>(context);
    m_CloudSave = std::make_unique<CloudSaveApi>(context);
    m_Leaderboards = std::make_unique<LeaderboardApi>(context);
    m_RemoteDocument = std::make_unique<RemoteDocumentApi>(context);
    m_Analytics = std::make_unique<AnalyticsApi>(context);
    m_Admin = std::make_unique<AdminApi>(context, *m_Leaderboards);

    m_Http = std::make_unique<httplib::Server>();
    Route();
    int port = m_Config.port == 0 ? m_Http->bind_to_any_port(m_Config.host)
                                  : (m_Http->bind_to_port(m_Config.host, m_Config.port) ? m_Config.port : -1);
    if (port <= 0) {
        m_Http.reset();
        throw std::runtime_error("cannot listen on " + m_Config.host + ":" + std::to_string(m_Config.port) +
                                 " (in use, or not an address of this machine)");
    }
    m_Port = port;
    // The socket listens already; connections wait in its queue until the loop takes them.
    m_Listener = std::thread([http = m_Http.get()] { http->listen_after_bind(); });
    // Stop only works on a running loop, so wait until the loop has begun (microseconds).
    while (!m_Http->is_running()) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void Server::Route() {
    httplib::Server& http = *m_Http;
    const unsigned threads = m_Config.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http.set_payload_max_length(m_Config.limits.maxBodyBytes);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    http.set_keep_alive_timeout(m_Config.keepAliveSeconds);
    http.set_tcp_nodelay(true);
    http.set_default_headers({{"Cache-Control", "no-store"}});

    m_Accounts->Register(http);
    m_CloudSave->Register(http);
    m_Leaderboards->Register(http);
    m_RemoteDocument->Register(http);
    m_Analytics->Register(http);
    m_Admin->Register(http);
    http.Get("/v1/health", [](const httplib::Request&, httplib::Response& response) {
        HttpJson::Send(response, 200, nlohmann::json{{"status", "ok"}});
    });

    // Whatever ends without a body of ours (no such route, body too large, unreadable
    // request) still answers with a JSON error.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        switch (response.status) {
            case 404: HttpJson::SendError(response, 404, "not_found", "There is nothing at this address."); break;
            case 413:
                HttpJson::SendError(response, 413, "payload_too_large", "The request body is too large.");
                break;
            default:
                HttpJson::SendError(response, response.status, "bad_request", "The request could not be read.");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([](const httplib::Request& request, httplib::Response& response, std::exception_ptr) {
        engine::Log::Error(std::string("Unexpected failure on ") + request.method + " " + request.path);
        HttpJson::SendError(response, 500, "internal_error", "Something went wrong on the server. Please try again.");
    });
}

void Server::Stop() {
    if (!m_Http) return;
    m_Http->stop();
    if (m_Listener.joinable()) m_Listener.join();
    m_Http.reset();
    m_Admin.reset();
    m_Analytics.reset();
    m_RemoteDocument.reset();
    m_Leaderboards.reset();
    m_CloudSave.reset();
    m_Accounts.reset();
    m_Storage.reset();
}

bool Server::isRunning() const { return m_Http != nullptr; }

std::string Server::url() const {
    std::string host = m_Config.host == "0.0.0.0" ? "127.0.0.1" : m_Config.host;
    return "http://" + host + ":" + std::to_string(m_Port);
}

}  // namespace server
