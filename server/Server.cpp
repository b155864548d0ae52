/*
 * Builds the running service from a ServerConfig and takes it apart again. Start creates the
 * metrics, the storage, the API objects and the router first, because later ones hold pointers or
 * references to earlier ones, and only then opens the listener. A request goes from the HttpServer
 * through the Router to a registered handler, and the router reports the answer to the
 * RequestObserver. m_Http doubles as the mark of a started server: Start refuses to run while it
 * is set, and Stop does its main work only then. The metrics are served by the main router and, if
 * configured, by a second listener.
 */
#include "server/Server.h"

#include <stdexcept>

#include "engine/log/Log.h"
#include "server/api/AccountsApi.h"
#include "server/api/AdminApi.h"
#include "server/api/AdsApi.h"
#include "server/api/AnalyticsApi.h"
#include "server/api/Authenticator.h"
#include "server/api/CloudSaveApi.h"
#include "server/api/HttpJson.h"
#include "server/api/LeaderboardApi.h"
#include "server/api/PushApi.h"
#include "server/api/RemoteDocumentApi.h"
#include "server/http/HttpServer.h"
#include "server/http/Router.h"
#include "server/observe/Metrics.h"
#include "server/observe/RequestObserver.h"
#include "server/storage/PostgresStorage.h"
#include "server/storage/SqliteStorage.h"
#include "server/verify/ProcessRunVerifier.h"
#include "server/verify/ScoreVerifier.h"

namespace server {

namespace {

// The answers the transport gives by itself, in the API's JSON error shape.
void Refuse(HttpResponse& response, int status) {
    // A status without a case of its own keeps its number and gets the general code: 400 goes out
    // as 400 with "bad_request".
    switch (status) {
        case 404: HttpJson::SendError(response, 404, "not_found", "There is nothing at this address."); break;
        case 405:
            HttpJson::SendError(response, 405, "method_not_allowed", "This address does not take that method.");
            break;
        case 413: HttpJson::SendError(response, 413, "payload_too_large", "The request body is too large."); break;
        case 415:
            HttpJson::SendError(response, 415, "unsupported_encoding", "Send the request body without a Content-Encoding.");
            break;
        case 431:
            HttpJson::SendError(response, 431, "headers_too_large", "The request has too many or too large headers.");
            break;
        case 500:
            HttpJson::SendError(response, 500, "internal_error", "Something went wrong on the server. Please try again.");
            break;
        case 501:
            HttpJson::SendError(response, 501, "not_implemented", "The server does not take that transfer coding.");
            break;
        case 503:
            HttpJson::SendError(response, 503, "server_busy", "The server is busy. Please try again in a few seconds.");
            break;
        default: HttpJson::SendError(response, status, "bad_request", "The request could not be read.");
    }
}

}  // namespace

// The setting is checked first, so past the PostgreSQL branch the text is either empty or starts
// with "sqlite:". The code below relies on that when it cuts the prefix off without looking.
std::unique_ptr<Storage> Server::OpenStorage(const ServerConfig& config) {
    ServerConfig::CheckDatabase(config.database);
    // One connection per worker, and one for the background sweeps.
    if (ServerConfig::IsPostgres(config.database))
        return std::make_unique<PostgresStorage>(config.database, config.threads + 1);
    std::filesystem::path file = config.dataFolder / "tarnwick.db";
    // "sqlite:/srv/game.db" becomes /srv/game.db. A relative path counts from the working
    // directory, not from dataFolder.
    if (!config.database.empty()) file = config.database.substr(std::string_view("sqlite:").size());
    std::error_code error;
    // A bare file name such as "game.db" has an empty parent path, so "." stands in for it. A
    // folder that exists already is not an error.
    std::filesystem::create_directories(file.parent_path().empty() ? "." : file.parent_path(), error);
    if (error) throw std::runtime_error("cannot create the folder of " + file.string() + ": " + error.message());
    return std::make_unique<SqliteStorage>(file, config.fullSync, config.threads + 1);
}

// Only keeps the settings; nothing is opened or bound before Start.
Server::Server(ServerConfig config) : m_Config(std::move(config)) {}

// On a server that never started, or was stopped before, Stop finds no listener and returns early.
Server::~Server() { Stop(); }

// Everything the handlers use is in place before the listener starts, since requests can arrive
// from that moment on. m_Http is set only once the listener runs, so isRunning stays false when an
// earlier step throws.
void Server::Start() {
    if (m_Http) throw std::logic_error("the server is started already");
    m_Metrics = std::make_unique<Metrics>();
    m_Observer = std::make_unique<RequestObserver>(*m_Metrics, m_Config.requestLog, m_Config.clock);
    m_Storage = OpenStorage(m_Config);
    // The callback keeps a plain pointer to the metrics, so they must outlive the storage; Stop
    // releases them in that order. It is set before the first query below, so that one can be
    // timed too.
    m_Storage->ObserveTimings(
        [metrics = m_Metrics.get()](std::string_view phase, std::chrono::nanoseconds took) { metrics->RecordStorage(phase, took); });
    // Expiry is judged by the configured clock, which need not be the system's.
    m_Storage->DeleteExpiredSessions(m_Config.clock());

    ApiContext context{m_Config, *m_Storage};
    m_Accounts = std::make_unique<AccountsApi>(context);
    m_CloudSave = std::make_unique<CloudSaveApi>(context);
    m_Leaderboards = std::make_unique<LeaderboardApi>(context);
    m_RemoteDocument = std::make_unique<RemoteDocumentApi>(context);
    m_Analytics = std::make_unique<AnalyticsApi>(context);
    // The admin API works on the leaderboard and document objects themselves, so both must exist
    // before it and be released after it.
    m_Admin = std::make_unique<AdminApi>(context, *m_Leaderboards, *m_RemoteDocument);
    m_Push = std::make_unique<PushApi>(context);
    const VerifierSettings& verifier = m_Config.verifier;
    // Either a command or a ready-made replacement will do; with both set, the replacement wins
    // below.
    const bool canVerify = !verifier.command.empty() || verifier.replacement;
    // A board set to "mark" or "hold" without a verifier stops the start here, before any port is
    // bound.
    for (const BoardConfig& board : m_Config.boards)
        if (board.verification != Verification::Accept && !canVerify)
            throw std::runtime_error("board \"" + board.id + "\" verifies its scores but no verifier command is set");
    if (canVerify) {
        m_RunVerifier = verifier.replacement
                            ? verifier.replacement
                            : std::make_shared<ProcessRunVerifier>(verifier.command, verifier.timeout);
        // The verifier refers to m_RunVerifier and, through the callback, to the leaderboards, so
        // it has to be gone before either of them is released.
        m_ScoreVerifier = std::make_unique<ScoreVerifier>(
            context, *m_RunVerifier, m_Config.verifier.workers,
            [leaderboards = m_Leaderboards.get()](const BoardConfig& board) { leaderboards->CatchUpPeriod(board); });
        m_Leaderboards->SetVerifier(m_ScoreVerifier.get());
        m_ScoreVerifier->Resume();
    }

    m_Router = std::make_unique<Router>();
    // Runs with the matched route and the time taken. The plain pointer holds because Stop
    // releases the router before the observer.
    m_Router->Observe([observer = m_Observer.get()](std::string_view route, const HttpRequest& request,
                                                    HttpResponse& response, std::chrono::nanoseconds took) {
        observer->Answered(route, request, response, took);
    });
    Route();
    AdsApi::Register(*m_Router, context, m_Metrics.get());

    HttpServer::Settings settings;
    settings.host = m_Config.host;
    settings.port = m_Config.port;
    settings.ioThreads = m_Config.ioThreads;
    settings.workerThreads = m_Config.threads;
    settings.idleTimeout = std::chrono::seconds(m_Config.keepAliveSeconds);
    settings.headTimeout = m_Config.connections.headTimeout;
    settings.bodyTimeout = m_Config.connections.bodyTimeout;
    settings.writeTimeout = m_Config.connections.writeTimeout;
    settings.maxConnections = m_Config.connections.maxConnections;
    settings.request.maxHeaders = m_Config.connections.maxHeaders;
    settings.request.maxHeadBytes = m_Config.connections.maxHeadBytes;
    settings.request.maxBodyBytes = m_Config.limits.maxBodyBytes;
    auto http = std::make_unique<HttpServer>(settings, *m_Router, Refuse);
    // Background jobs of the document API share the worker pool with the request handlers. The
    // runner is set before the listener starts, so no request can find it missing.
    m_RemoteDocument->SetBackgroundRunner([pool = http.get()](std::function<void()> job) { return pool->Post(std::move(job)); });
    http->Start();
    // Read after the start, because with port 0 the system picks the port while binding. The
    // embedded server depends on this for its url().
    m_Port = http->port();
    m_Http = std::move(http);
    // Must follow the assignment of m_Http: the gauges copy its plain pointer, which would still
    // be null before.
    Observe();
    try {
        // The main listener is already up at this point. If the metrics port cannot be bound, Stop
        // takes the whole server down again, so that Start either succeeds in full or throws with
        // nothing listening.
        ServeMetrics();
    } catch (...) {
        Stop();
        throw;
    }
}

// The scraper's own listener: nothing but /metrics, without the admin token, so that it
// belongs on an address only the monitoring network reaches (loopback unless told).
void Server::ServeMetrics() {
    // -1 means no metrics listener; 0 is a valid setting and picks a free port.
    if (m_Config.metricsPort < 0) return;
    m_MetricsRouter = std::make_unique<Router>();
    m_MetricsRouter->Get("/metrics", [this](const HttpRequest&, HttpResponse& response) { RenderMetrics(response); },
                         Router::Work::Quick);
    HttpServer::Settings settings;
    settings.host = m_Config.metricsAddress;
    settings.port = m_Config.metricsPort;
    settings.ioThreads = 1;
    settings.workerThreads = 1;
    settings.idleTimeout = std::chrono::seconds(m_Config.keepAliveSeconds);
    settings.headTimeout = m_Config.connections.headTimeout;
    settings.bodyTimeout = m_Config.connections.bodyTimeout;
    settings.writeTimeout = m_Config.connections.writeTimeout;
    settings.maxConnections = 64;  // a few scrapers, never the players
    settings.request.maxHeaders = m_Config.connections.maxHeaders;
    settings.request.maxHeadBytes = m_Config.connections.maxHeadBytes;
    settings.request.maxBodyBytes = 1024;  // a scrape has no body
    auto http = std::make_unique<HttpServer>(settings, *m_MetricsRouter, Refuse);
    http->Start();
    // As with the main listener, the real port is known only after the start.
    m_MetricsPort = http->port();
    m_MetricsHttp = std::move(http);
}

// Shared by both /metrics routes; whoever calls it has already settled who may read the answer.
void Server::RenderMetrics(HttpResponse& response) const {
    response.status = 200;
    response.SetContent(m_Metrics->Render(), std::string(Metrics::k_ContentType));
}

// Each gauge reads its value when the metrics are rendered, through plain pointers to the listener
// and the storage. Nothing may render them once either is gone, which Stop's order has to ensure.
void Server::Observe() {
    Metrics& metrics = *m_Metrics;
    metrics.AddGauge("tarnwick_http_open_connections", "Client connections held now.",
                     [http = m_Http.get()] { return static_cast<double>(http->openConnections()); });
    metrics.AddGauge("tarnwick_workers_running", "Blocking handlers running on the worker pool now.",
                     [http = m_Http.get()] { return static_cast<double>(http->workers().running()); });
    metrics.AddGauge("tarnwick_workers_queued", "Blocking handlers waiting for a worker now.",
                     [http = m_Http.get()] { return static_cast<double>(http->workers().queued()); });
    metrics.AddGauge("tarnwick_storage_connections_open", "Database connections open in the pool.",
                     [storage = m_Storage.get()] { return static_cast<double>(storage->openConnections()); });
    metrics.AddGauge("tarnwick_storage_connections_idle", "Database connections idle in the pool.",
                     [storage = m_Storage.get()] { return static_cast<double>(storage->idleConnections()); });
}

void Server::Route() {
    Router& http = *m_Router;
    m_Accounts->Register(http);
    m_CloudSave->Register(http);
    m_Leaderboards->Register(http);
    m_RemoteDocument->Register(http);
    m_Analytics->Register(http);
    m_Admin->Register(http);
    m_Push->Register(http);
    http.Get("/v1/health", [](const HttpRequest&, HttpResponse& response) {
        HttpJson::Send(response, 200, nlohmann::json{{"status", "ok"}});
    }, Router::Work::Quick);
    // For a load balancer or systemd: ready once the database answers, 503 while it does not.
    http.Get("/v1/health/ready", [this](const HttpRequest&, HttpResponse& response) {
        try {
            // The document itself is ignored; only an exception from the query counts as not
            // ready.
            m_Storage->LoadDocument("permissionData");
            HttpJson::Send(response, 200, nlohmann::json{{"status", "ready"}});
        } catch (const std::exception&) {
            HttpJson::SendError(response, 503, "storage_unavailable", "The database does not answer.");
        }
    });
    // The operators' metrics, in Prometheus's text format, behind the admin token (and on
    // the metrics listener without it, when there is one).
    http.Get("/metrics", HttpJson::Guard([this](const HttpRequest& request, HttpResponse& response) {
        // The result is not used, so only an exception keeps a caller without the token from
        // reaching the line below.
        Authenticator(ApiContext{m_Config, *m_Storage}).RequireAdmin(request);
        RenderMetrics(response);
    }), Router::Work::Quick);
}

// Can be called repeatedly. Users are released before what they use, so keep that order when
// adding a member.
void Server::Stop() {
    // The metrics listener goes first, even before the check of m_Http, because its gauges read
    // the main listener and the storage released below.
    if (m_MetricsHttp) m_MetricsHttp->Stop();
    m_MetricsHttp.reset();
    m_MetricsRouter.reset();
    m_MetricsPort = -1;
    if (!m_Http) return;
    // Ends request handling before the objects behind the handlers are released.
    m_Http->Stop();
    m_Http.reset();
    // Replays in flight finish; those queued wait in storage for the next start.
    if (m_ScoreVerifier) m_ScoreVerifier->Stop();
    m_ScoreVerifier.reset();
    m_RunVerifier.reset();
    m_Router.reset();
    m_Admin.reset();
    m_Analytics.reset();
    m_RemoteDocument.reset();
    m_Leaderboards.reset();
    m_CloudSave.reset();
    m_Accounts.reset();
    // Comes after the verifier and the API objects reset above, which were built on it.
    m_Storage.reset();
    m_Observer.reset();
    // Last, since the storage's timing callback and the observer both point to it.
    m_Metrics.reset();
}

bool Server::isRunning() const { return m_Http != nullptr; }

std::string Server::url() const {
    std::string host = m_Config.host == "0.0.0.0" ? "127.0.0.1" : m_Config.host;
    return "http://" + host + ":" + std::to_string(m_Port);
}

std::string Server::metricsUrl() const {
    if (!m_MetricsHttp) return "";
    std::string host = m_Config.metricsAddress == "0.0.0.0" ? "127.0.0.1" : m_Config.metricsAddress;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(m_MetricsPort);
}

}  // namespace server
