#pragma once

#include <memory>
#include <string>

#include "server/ServerConfig.h"

namespace server {

class Storage;
class Router;
class HttpServer;
class AccountsApi;
class CloudSaveApi;
class LeaderboardApi;
class RemoteDocumentApi;
class AnalyticsApi;
class AdminApi;
class PushApi;
class Metrics;
class RequestObserver;
struct HttpResponse;
class IRunVerifier;
class ScoreVerifier;

// tarnwick-server: the HTTP+JSON service over its storage. Start opens the configured
// database, binds the address and serves on background threads until Stop.
class Server {
public:
    explicit Server(ServerConfig config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Throws std::runtime_error (or StorageError) when the storage cannot be opened or the
    // address cannot be bound. Returns once requests are accepted.
    void Start();
    void Stop();
    bool isRunning() const;

    int port() const { return m_Port; }
    // Base address for clients, for example "http://127.0.0.1:8080".
    std::string url() const;
    // The metrics listener's port and address; -1 and "" without one.
    int metricsPort() const { return m_MetricsPort; }
    std::string metricsUrl() const;
    const ServerConfig& config() const { return m_Config; }
    // The replays of score posts; null when no verifier command is configured.
    ScoreVerifier* scoreVerifier() const { return m_ScoreVerifier.get(); }

    // The storage the config names: SQLite in the data folder or at a path, or PostgreSQL.
    // Throws StorageError or std::runtime_error when it cannot be opened.
    static std::unique_ptr<Storage> OpenStorage(const ServerConfig& config);

private:
    void Route();
    void Observe();
    void ServeMetrics();
    void RenderMetrics(HttpResponse& response) const;

    ServerConfig m_Config;
    std::unique_ptr<Metrics> m_Metrics;
    std::unique_ptr<RequestObserver> m_Observer;
    std::unique_ptr<Storage> m_Storage;
    std::unique_ptr<Router> m_Router;
    std::unique_ptr<HttpServer> m_Http;
    std::unique_ptr<Router> m_MetricsRouter;  // /metrics alone, for the metrics listener
    std::unique_ptr<HttpServer> m_MetricsHttp;
    std::unique_ptr<AccountsApi> m_Accounts;
    std::unique_ptr<CloudSaveApi> m_CloudSave;
    std::unique_ptr<LeaderboardApi> m_Leaderboards;
    std::unique_ptr<RemoteDocumentApi> m_RemoteDocument;
    std::unique_ptr<AnalyticsApi> m_Analytics;
    std::unique_ptr<AdminApi> m_Admin;
    std::unique_ptr<PushApi> m_Push;
    std::shared_ptr<IRunVerifier> m_RunVerifier;
    std::unique_ptr<ScoreVerifier> m_ScoreVerifier;
    int m_Port = 0;
    int m_MetricsPort = -1;
};

}  // namespace server
