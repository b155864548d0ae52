/*
 * Serves HTTP connections with coroutines on a few I/O threads and runs slower handlers on a
 * worker pool. An accepted socket belongs to one I/O thread; Admit registers it, and its Serve
 * coroutine reads a request, lets Answer run the handler, writes the answer and starts over until
 * the connection ends. Deadlines are plain fields that a sweep on the same thread checks. The set
 * of connections is shared between threads under a mutex. Stop raises a flag, closes the sockets
 * on their own threads and gives the coroutines a moment before the contexts go.
 */
#include "server/http/HttpServer.h"

#include <array>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>

#include "engine/log/Log.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr size_t k_ReadChunk = 8192;
// After an answer that ends the connection early, what the client still sends is read and
// dropped for this long, so that the answer is not lost to a reset.
constexpr std::chrono::milliseconds k_Linger{1000};
// How often each I/O thread looks for connections past their deadline.
constexpr std::chrono::milliseconds k_SweepPeriod{100};
// How often a waiting handler is asked again.
constexpr std::chrono::milliseconds k_WaitStep{50};
// The longer step for handlers that are asked again on a worker, since each attempt takes a place
// in the pool.
constexpr std::chrono::milliseconds k_PollStep{250};
constexpr char k_Continue[] = "HTTP/1.1 100 Continue\r\n\r\n";
// Makes an awaited operation store its failure in the given variable instead of throwing, so the
// loops can test it.
auto Redirect(error_code& error) { return asio::redirect_error(asio::use_awaitable, error); }

// Builds the status line and header fields up to the blank line; the caller sends the body after
// it.
std::string Head(const HttpResponse& response, bool keepAlive, int version) {
    std::string head;
    head.reserve(256);
    head += "HTTP/1.1 ";
    head += std::to_string(response.status);
    head += ' ';
    auto reason = http::obsolete_reason(static_cast<http::status>(response.status));
    head.append(reason.data(), reason.size());
    head += "\r\n";
    bool cacheControl = false;
    for (const auto& [name, value] : response.headers) {
        // The transport frames the body itself.
        if (HttpHeaders::NamesEqual(name, "Content-Length") || HttpHeaders::NamesEqual(name, "Connection") ||
            HttpHeaders::NamesEqual(name, "Transfer-Encoding"))
            continue;
        cacheControl = cacheControl || HttpHeaders::NamesEqual(name, "Cache-Control");
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    // Answers are not to be cached unless the handler set its own Cache-Control.
    if (!cacheControl) head += "Cache-Control: no-store\r\n";
    // These two statuses have no body, so no length is announced.
    if (response.status != 204 && response.status != 304) {
        head += "Content-Length: ";
        head += std::to_string(response.body.size());
        head += "\r\n";
    }
    // HTTP/1.1 connections persist by default and need no field for it; version 10, for HTTP/1.0,
    // must be told.
    if (!keepAlive) head += "Connection: close\r\n";
    else if (version < 11) head += "Connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

// The client went away or the server is stopping: nothing to answer.
bool IsGone(const error_code& error) {
    return error == http::error::end_of_stream || error == asio::error::eof ||
           error == asio::error::connection_reset || error == asio::error::operation_aborted ||
           error == asio::error::bad_descriptor || error == beast::error::timeout ||
           error == http::error::partial_message;
}

}  // namespace

using Clock = std::chrono::steady_clock;

// One thread runs each context, so the coroutines of its connections need no locks among
// themselves. The hint of 1 tells asio so.
struct HttpServer::IoThread {
    asio::io_context io{1};
    std::unordered_set<Connection*> connections;  // touched only on this thread
    std::thread thread;
};

// Shared between its coroutine, the registry and posted closes, so whoever comes last finds it
// alive. The socket and deadline belong to its I/O thread; the two atomics are also read by the
// accepting thread when it looks for room.
struct HttpServer::Connection {
    Connection(tcp::socket s, IoThread& t) : socket(std::move(s)), thread(t) {}

    tcp::socket socket;
    IoThread& thread;
    // The step under way must end by then, or the sweep closes the socket. A plain field
    // read by its own thread's sweep is cheaper than arming a timer for every step.
    Clock::time_point deadline = Clock::time_point::max();
    std::atomic<bool> idle{false};
    std::atomic<Clock::rep> idleSince{0};

    void ExpiresAfter(std::chrono::seconds time) { deadline = Clock::now() + time; }
};

// Keeps a connection in both registries for as long as its coroutine runs.
class HttpServer::Ticket {
public:
    // Admit has entered the connection in the shared set already; this adds it to the thread's own
    // set, which the sweep walks. It must run on that thread.
    Ticket(HttpServer& server, std::shared_ptr<Connection> connection)
        : m_Server(server), m_Connection(std::move(connection)) {
        m_Connection->thread.connections.insert(m_Connection.get());
    }
    ~Ticket() {
        m_Connection->thread.connections.erase(m_Connection.get());
        m_Server.Forget(m_Connection);
    }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

private:
    HttpServer& m_Server;
    std::shared_ptr<Connection> m_Connection;
};

HttpServer::HttpServer(Settings settings, const Router& router, Refusal refusal)
    : m_Settings(std::move(settings)),
      m_Router(router),
      m_Refusal(std::move(refusal)),
      // Each connection has at most one request in a worker's hands or queue.
      m_Pool(m_Settings.workerThreads, m_Settings.maxConnections + 1) {}

HttpServer::~HttpServer() { Stop(); }

// Listens on the first address the host resolves to, and throws when that fails. The coroutines
// are queued before the threads start, so each run() finds work and does not return at once.
void HttpServer::Start() {
    if (!m_IoThreads.empty()) throw std::logic_error("the HTTP server is started already");
    m_Stopping = false;
    // A setting of 0 still gives one thread.
    for (unsigned i = 0; i < std::max(1u, m_Settings.ioThreads); ++i) m_IoThreads.push_back(std::make_unique<IoThread>());
    asio::io_context& first = m_IoThreads.front()->io;
    error_code error;
    tcp::resolver resolver(first);
    auto endpoints = resolver.resolve(m_Settings.host, std::to_string(m_Settings.port),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, error);
    // Undoes the partial start so that Start can be tried again. The acceptor goes first, as it
    // uses the first context.
    auto fail = [&](const std::string& why) {
        m_Acceptor.reset();
        m_IoThreads.clear();
        throw std::runtime_error("cannot listen on " + m_Settings.host + ":" + std::to_string(m_Settings.port) + " (" +
                                 why + ")");
    };
    if (error || endpoints.empty()) fail("not an address of this machine");
    m_Acceptor = std::make_unique<tcp::acceptor>(first);
    tcp::endpoint endpoint = endpoints.begin()->endpoint();
    m_Acceptor->open(endpoint.protocol(), error);
    // Each step runs only if the one before succeeded, so the first failure is the one reported.
    if (!error) m_Acceptor->set_option(asio::socket_base::reuse_address(true), error);
    if (!error) m_Acceptor->bind(endpoint, error);
    if (!error) m_Acceptor->listen(asio::socket_base::max_listen_connections, error);
    if (error) fail(error.message());
    // Asked of the socket because a configured port 0 lets the system choose one.
    m_Port = m_Acceptor->local_endpoint().port();

    asio::co_spawn(first, AcceptLoop(), asio::detached);
    for (auto& thread : m_IoThreads) {
        // The sweep's timer also keeps the context busy while it has no connections; without
        // pending work run() would return.
        asio::co_spawn(thread->io, Sweep(*thread), asio::detached);
        thread->thread = std::thread([io = &thread->io] { io->run(); });
    }
}

// Does nothing when the server is not started, so the destructor may call it after an explicit
// stop. The flag is raised before the sockets close, so that coroutines woken by the close see it
// and end.
void HttpServer::Stop() {
    if (m_IoThreads.empty()) return;
    m_Stopping = true;
    asio::post(m_Acceptor->get_executor(), [acceptor = m_Acceptor.get()] {
        error_code ignored;
        acceptor->close(ignored);
    });
    {
        std::lock_guard lock(m_ConnectionsMutex);
        // A socket may not be used from two threads at once, so the close is posted to its own
        // one. The captured pointer keeps the connection alive until then.
        for (const auto& connection : m_Connections)
            asio::post(connection->socket.get_executor(), [connection] {
                error_code ignored;
                connection->socket.close(ignored);
            });
    }
    // Handlers that run finish against the storage, which outlives this call.
    m_Pool.Stop();
    // The coroutines end as their sockets close; a moment is enough.
    auto deadline = Clock::now() + std::chrono::seconds(2);
    while (openConnections() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This comes after the pool's stop because jobs in it refer to requests and answers held by
    // suspended coroutines.
    for (auto& thread : m_IoThreads) thread->io.stop();
    for (auto& thread : m_IoThreads) thread->thread.join();
    m_Acceptor.reset();
    m_IoThreads.clear();  // whatever coroutine is left is destroyed with its handlers
    // Taken only after the contexts are cleared: destroying a leftover coroutine runs its Ticket,
    // and Forget locks this same mutex.
    std::lock_guard lock(m_ConnectionsMutex);
    m_Connections.clear();
}

size_t HttpServer::openConnections() const {
    std::lock_guard lock(m_ConnectionsMutex);
    return m_Connections.size();
}

asio::awaitable<void> HttpServer::AcceptLoop() {
    for (;;) {
        error_code error;
        // Connections go round the threads in turn: with three threads, the indices run 0, 1, 2,
        // 0.
        IoThread& thread = *m_IoThreads[m_NextThread++ % m_IoThreads.size()];
        // The new socket is created on the chosen thread's context, so its later operations
        // complete there and not on the accepting thread.
        tcp::socket socket = co_await m_Acceptor->async_accept(thread.io, Redirect(error));
        if (m_Stopping || !m_Acceptor->is_open()) co_return;
        if (error) {
            // Out of descriptors, most likely: give closing connections a moment.
            asio::steady_timer pause(m_Acceptor->get_executor(), std::chrono::milliseconds(20));
            co_await pause.async_wait(Redirect(error));
            continue;
        }
        Admit(std::move(socket), thread);
    }
}

// Closes connections whose deadline has passed, one coroutine for each I/O thread. A step may
// therefore overrun by up to about 100 ms.
asio::awaitable<void> HttpServer::Sweep(IoThread& thread) {
    asio::steady_timer timer(thread.io);
    for (;;) {
        timer.expires_after(k_SweepPeriod);
        error_code error;
        co_await timer.async_wait(Redirect(error));
        if (error || m_Stopping) co_return;
        const auto now = Clock::now();
        for (Connection* connection : thread.connections) {
            if (connection->deadline > now) continue;
            // Cleared so that the next sweep does not close it again. The close makes the pending
            // operation fail later, through the context, so the set does not change during this
            // loop.
            connection->deadline = Clock::time_point::max();
            connection->socket.close(error);
        }
    }
}

// Runs on the accepting thread. At the limit it gives up an idle connection for the new one, and
// refuses the new one with 503 if none is idle.
void HttpServer::Admit(tcp::socket socket, IoThread& thread) {
    auto connection = std::make_shared<Connection>(std::move(socket), thread);
    bool full = false;
    {
        // The lock is released before CloseOldestIdle, which takes it itself.
        std::lock_guard lock(m_ConnectionsMutex);
        full = m_Connections.size() >= m_Settings.maxConnections;
    }
    if (full && !CloseOldestIdle()) {
        // Every connection is busy: say so at once rather than hold the client. A new
        // socket's send buffer is empty, so this short write does not wait.
        HttpResponse busy;
        m_Refusal(busy, 503);
        const std::string answer = Head(busy, false, 11) + busy.body;
        error_code ignored;
        connection->socket.non_blocking(true, ignored);
        connection->socket.write_some(asio::buffer(answer), ignored);
        connection->socket.close(ignored);
        return;
    }
    {
        std::lock_guard lock(m_ConnectionsMutex);
        // Registered before the coroutine starts, so the next accept already counts it.
        m_Connections.insert(connection);
    }
    asio::co_spawn(thread.io, Serve(connection), asio::detached);
}

// Returns whether a connection was given up. The close is only posted, so the old connection stays
// in the set until its coroutine ends.
bool HttpServer::CloseOldestIdle() {
    std::shared_ptr<Connection> oldest;
    std::lock_guard lock(m_ConnectionsMutex);
    for (const auto& connection : m_Connections)
        if (connection->idle && (!oldest || connection->idleSince < oldest->idleSince)) oldest = connection;
    if (!oldest) return false;
    oldest->idle = false;  // not chosen twice
    asio::post(oldest->socket.get_executor(), [oldest] {
        error_code ignored;
        oldest->socket.close(ignored);
    });
    return true;
}

void HttpServer::Forget(const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(m_ConnectionsMutex);
    m_Connections.erase(connection);
}

// One connection from its first byte to its close. A failed read or write ends it by co_return,
// and the ticket then takes it out of both registries.
asio::awaitable<void> HttpServer::Serve(std::shared_ptr<Connection> connection) {
    Ticket ticket(*this, connection);
    try {
        tcp::socket& stream = connection->socket;
        error_code error;
        stream.set_option(tcp::no_delay(true), error);
        const std::string peer = stream.remote_endpoint(error).address().to_string();
        // The buffer outlives a single request: bytes read beyond one request are the start of the
        // next, and the idle wait is skipped when there are some.
        beast::flat_buffer buffer;
        for (;;) {
            // Between requests the connection is idle, and the first to go when room is needed.
            if (buffer.size() == 0) {
                // Set before the idle flag, so a thread that sees the flag also sees this period's
                // start.
                connection->idleSince = Clock::now().time_since_epoch().count();
                connection->idle = true;
                connection->ExpiresAfter(m_Settings.idleTimeout);
                size_t read = co_await stream.async_read_some(buffer.prepare(k_ReadChunk), Redirect(error));
                connection->idle = false;
                if (error || m_Stopping) co_return;
                buffer.commit(read);
            }

            // A parser handles a single message, so each request gets a new one.
            RequestParser parser(m_Settings.request);
            connection->ExpiresAfter(m_Settings.headTimeout);
            co_await http::async_read_header(stream, buffer, parser, Redirect(error));
            // A request without a body is complete after its head and goes straight to the
            // handler.
            if (!error && !parser.is_done()) {
                if (parser.expectsContinue()) {
                    connection->ExpiresAfter(m_Settings.writeTimeout);
                    // A client that announced its body waits for this line before sending it. The
                    // size leaves out the terminating zero.
                    co_await asio::async_write(stream, asio::buffer(k_Continue, sizeof k_Continue - 1), Redirect(error));
                    if (error) co_return;
                }
                connection->ExpiresAfter(m_Settings.bodyTimeout);
                co_await http::async_read(stream, buffer, parser, Redirect(error));
            }
            // Without this the deadline for the body would still stand and the sweep could close
            // the socket while a handler runs.
            connection->deadline = Clock::time_point::max();  // a handler takes what it takes

            HttpResponse response;
            bool keepAlive = false;
            bool withBody = true;
            if (error) {
                // The sweep closes the socket at a deadline; a client may have left.
                if (IsGone(error)) co_return;
                // After a request that could not be parsed the next one's start is unknown, so
                // keepAlive stays false and the connection ends with this answer.
                m_Refusal(response, parser.RefusalStatus(error));
            } else {
                HttpRequest& request = parser.request();
                request.peerAddress = peer;
                keepAlive = parser.keep_alive() && !m_Stopping;
                // A HEAD answer has the same fields, with the length of the body it leaves out.
                withBody = request.method != "HEAD";
                co_await Answer(request, response);
            }

            const std::string head = Head(response, keepAlive, parser.version());
            // Head and body go out in one write without being copied together; both stay alive in
            // this coroutine until it completes.
            std::array<asio::const_buffer, 2> parts{asio::buffer(head),
                                                    withBody ? asio::buffer(response.body) : asio::const_buffer()};
            connection->ExpiresAfter(m_Settings.writeTimeout);
            co_await asio::async_write(stream, parts, Redirect(error));
            if (error) co_return;
            if (!keepAlive) {
                co_await LingeringClose(*connection);
                co_return;
            }
        }
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("A connection failed: ") + e.what());
    }
}

// Finds the route and runs its handler where its kind of work belongs: quick and waiting ones on
// the I/O thread, the others on a worker. On return the response is ready to send.
asio::awaitable<void> HttpServer::Answer(HttpRequest& request, HttpResponse& response) {
    Router::Resolution resolution = m_Router.Resolve(request);
    if (!resolution.handler) {
        m_Refusal(response, resolution.status);
        if (resolution.status == 405) response.SetHeader("Allow", resolution.allow);
        co_return;
    }
    if (resolution.work == Router::Work::Quick) {
        Call(*resolution.handler, request, response);
        co_return;
    }
    if (resolution.work == Router::Work::Waiting || resolution.work == Router::Work::Polling) {
        const bool onWorker = resolution.work == Router::Work::Polling;
        const auto step = onWorker ? k_PollStep : k_WaitStep;
        asio::steady_timer timer(co_await asio::this_coro::executor);
        for (;;) {
            // Each attempt starts from an empty answer, so nothing from the one before is left.
            // Status 0 stands until the handler sets another, and means ask again.
            response = HttpResponse();
            response.status = 0;
            if (onWorker) {
                const Router::Handler& handler = *resolution.handler;
                if (!co_await RunOnWorker([&] { Call(handler, request, response); })) {
                    response = HttpResponse();
                    m_Refusal(response, 503);
                    co_return;
                }
            } else {
                Call(*resolution.handler, request, response);
            }
            if (response.status != 0 || m_Stopping) break;
            timer.expires_after(step);
            error_code error;
            co_await timer.async_wait(Redirect(error));
            // Counts whole steps, not the time the handler took, so three polling steps read as
            // 750 ms however long the calls lasted.
            request.waited += step;
        }
        if (response.status == 0) {  // the server is stopping
            response = HttpResponse();
            m_Refusal(response, 503);
        }
        co_return;
    }
    const Router::Handler& handler = *resolution.handler;
    // The job refers to locals of this coroutine, which stay in place because it is suspended
    // until the job has run or was refused.
    bool ran = co_await RunOnWorker([&] { Call(handler, request, response); });
    if (!ran) {
        response = HttpResponse();
        m_Refusal(response, 503);
    }
}

// Turns an exception from a handler into a 500, so that it ends neither the connection nor the
// worker's job.
void HttpServer::Call(const Router::Handler& handler, const HttpRequest& request, HttpResponse& response) const {
    try {
        handler(request, response);
    } catch (const std::exception& e) {
        engine::Log::Error("Unexpected failure on " + request.method + " " + request.path + ": " + e.what());
        // Drops whatever the handler had filled in before it failed.
        response = HttpResponse();
        m_Refusal(response, 500);
    }
}

// Completes with true once the job has run, or with false when the pool did not take it.
asio::awaitable<bool> HttpServer::RunOnWorker(std::function<void()> job) {
    // The coroutine waits without holding its I/O thread; the worker hands the result back
    // to the connection's strand.
    co_return co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(bool)>(
        [this, &job](auto handler) {
            using Handler = decltype(handler);
            // The completion handler can be moved but not copied; behind a shared pointer it can
            // be held both by the job and by the refusal below.
            auto shared = std::make_shared<Handler>(std::move(handler));
            auto resume = [shared](bool ran) {
                auto executor = asio::get_associated_executor(*shared);
                // Posted rather than called, so the coroutine goes on on its own I/O thread and
                // not on the worker.
                asio::post(executor, [shared, ran] { (*shared)(ran); });
            };
            bool posted = m_Pool.TryPost([job = std::move(job), resume] {
                job();
                resume(true);
            });
            // A refused job will not resume anything, so this must, or the coroutine would stay
            // suspended.
            if (!posted) resume(false);
        },
        asio::use_awaitable);
}

// Ends the sending side first, so the client sees the answer's end, then reads until the client
// closes too.
asio::awaitable<void> HttpServer::LingeringClose(Connection& connection) {
    tcp::socket& stream = connection.socket;
    error_code error;
    stream.shutdown(tcp::socket::shutdown_send, error);
    std::array<char, 4096> sink;
    // Set once before the loop, so a client that keeps sending cannot extend it; when it passes,
    // the sweep closes the socket and the read fails.
    connection.deadline = Clock::now() + k_Linger;
    while (!error && !m_Stopping) co_await stream.async_read_some(asio::buffer(sink), Redirect(error));
    stream.close(error);
}

}  // namespace server
