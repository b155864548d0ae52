#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>  // std::exchange, which this Boost's awaitable.hpp uses without including it
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "server/http/RequestParser.h"
#include "server/http/Router.h"
#include "server/http/WorkerPool.h"

namespace server {

// The service's HTTP/1.1 side: a few I/O threads hold every connection as a coroutine, so an
// idle or slow client costs a socket and a little memory, never a thread. Each connection
// has deadlines for the request head, the body, writing the answer and waiting idle between
// requests; past the connection cap the longest idle one is closed to make room. Blocking
// handlers run on the worker pool and the connection resumes when they finish.
class HttpServer {
public:
    struct Settings {
        std::string host = "127.0.0.1";
        int port = 0;  // 0 picks a free port
        unsigned ioThreads = 2;
        unsigned workerThreads = 16;
        std::chrono::seconds idleTimeout{5};
        std::chrono::seconds headTimeout{10};
        std::chrono::seconds bodyTimeout{30};
        std::chrono::seconds writeTimeout{10};
        size_t maxConnections = 10000;
        RequestParser::Limits request;
    };
    // Fills an answer the transport gives by itself (400, 404, 405, 413, 503 ...).
    using Refusal = std::function<void(HttpResponse&, int status)>;

    HttpServer(Settings settings, const Router& router, Refusal refusal);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts serving; throws std::runtime_error when the address cannot be bound.
    void Start();
    // Closes every connection, lets running handlers finish, and joins the threads.
    void Stop();

    // Blocking work of the service's own (no request waits for it) on the worker pool; false
    // when the pool is full or stopping.
    bool Post(std::function<void()> job) { return m_Pool.TryPost(std::move(job)); }

    int port() const { return m_Port; }
    size_t openConnections() const;
    // The worker pool's jobs running and waiting now.
    const WorkerPool& workers() const { return m_Pool; }

private:
    struct Connection;
    struct IoThread;
    class Ticket;

    boost::asio::awaitable<void> AcceptLoop();
    boost::asio::awaitable<void> Sweep(IoThread& thread);
    void Admit(boost::asio::ip::tcp::socket socket, IoThread& thread);
    boost::asio::awaitable<void> Serve(std::shared_ptr<Connection> connection);
    boost::asio::awaitable<void> Answer(HttpRequest& request, HttpResponse& response);
    boost::asio::awaitable<bool> RunOnWorker(std::function<void()> job);
    boost::asio::awaitable<void> LingeringClose(Connection& connection);
    void Call(const Router::Handler& handler, const HttpRequest& request, HttpResponse& response) const;
    bool CloseOldestIdle();
    void Forget(const std::shared_ptr<Connection>& connection);

    Settings m_Settings;
    const Router& m_Router;
    Refusal m_Refusal;
    WorkerPool m_Pool;
    // One event loop a thread, each connection on one of them for its whole life: no
    // locks between a connection's steps.
    std::vector<std::unique_ptr<IoThread>> m_IoThreads;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> m_Acceptor;
    size_t m_NextThread = 0;
    mutable std::mutex m_ConnectionsMutex;
    std::unordered_set<std::shared_ptr<Connection>> m_Connections;
    std::atomic<bool> m_Stopping{false};
    int m_Port = 0;
};

}  // namespace server
