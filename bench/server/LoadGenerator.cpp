/*
 * Drives HTTP load over loopback with plain sockets and epoll, parsing just enough of each answer
 * to find its end and status. Run deals connections out to Workers, gives each Worker a thread and
 * merges their results after the join. Within a Worker a connection goes from Open to Next, Send
 * and Receive, then back to Next, while Broken replaces a failed socket. Workers share the request
 * callback, which must therefore bear calls from several threads at once, and one atomic count of
 * issued requests; connections, epoll descriptor and result belong to one Worker alone.
 */
#include "LoadGenerator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Where `name` starts among the head's header lines, ignoring letter case; npos if absent.
size_t FindHeader(const std::string& in, size_t headEnd, const char* name) {
    const size_t length = std::strlen(name);
    for (size_t line = in.find("\r\n"); line != std::string::npos && line < headEnd; line = in.find("\r\n", line + 2)) {
        // The offset returned lies just past `name`, where the value begins, spaces included:
        // "connection:" right after "HTTP/1.1 200 OK" starts at 17 and gives 28.
        if (line + 2 + length <= headEnd && strncasecmp(in.data() + line + 2, name, length) == 0) return line + 2 + length;
    }
    return std::string::npos;
}

// `length` covers head and body, the bytes Receive takes off the buffer. A complete answer holds
// at least the blank line's 4 bytes, so 0 is free to mean unfinished.
struct Answer {
    size_t length = 0;  // 0 while the answer is not all here
    int status = 0;
    bool closes = false;
};

// Reads from the start of the buffer and begins again after every Receive until the answer is
// complete. The body's size comes from Content-Length; an answer without that header counts as
// having no body.
Answer Parse(const std::string& in) {
    Answer answer;
    const size_t headEnd = in.find("\r\n\r\n");
    if (headEnd == std::string::npos) return answer;
    // "HTTP/1.1 200" is exactly 12 characters, with the status at offset 9, so the size check
    // keeps atoi inside the text.
    if (in.compare(0, 7, "HTTP/1.") != 0 || in.size() < 12) {
        answer.length = headEnd + 4;  // not HTTP: a failure, and the connection is not trusted further
        answer.closes = true;
        return answer;
    }
    answer.status = std::atoi(in.c_str() + 9);
    size_t bodyLength = 0;
    if (size_t at = FindHeader(in, headEnd, "content-length:"); at != std::string::npos)
        bodyLength = std::strtoull(in.c_str() + at, nullptr, 10);
    if (size_t at = FindHeader(in, headEnd, "connection:"); at != std::string::npos)
        answer.closes = strncasecmp(in.c_str() + at + std::strspn(in.c_str() + at, " "), "close", 5) == 0;
    // Status and `closes` may be set by now, but Receive ignores them while `length` is 0. With
    // headEnd 100 and a body of 50, the answer is complete at 154 bytes.
    if (in.size() < headEnd + 4 + bodyLength) return answer;
    answer.length = headEnd + 4 + bodyLength;
    return answer;
}

// Outlives its socket: Open puts in a new fd after a break while index, port and sequence carry
// on, so within a run the callback gets no (index, sequence) pair twice.
struct Connection {
    size_t index = 0;
    int port = 0;
    int fd = -1;
    size_t sequence = 0;
    bool busy = false;  // a request sent or being sent, its answer not read yet
    std::string out;
    size_t sent = 0;
    std::string in;
    Clock::time_point began;
};

// One thread's share of the connections and its epoll loop.
class Worker {
public:
    Worker(const LoadGenerator::Request& request, int expectedStatus, std::atomic<size_t>& issued, size_t maxRequests)
        : m_Request(request), m_Expected(expectedStatus), m_Issued(issued), m_Max(maxRequests) {}

    void Add(size_t index, int port) {
        m_Connections.push_back(Connection{});
        m_Connections.back().index = index;
        m_Connections.back().port = port;
    }

    LoadGenerator::Result Run(Clock::time_point deadline) {
        const double cpuBefore = ThreadCpuSeconds();
        m_Epoll = epoll_create1(EPOLL_CLOEXEC);
        m_Deadline = deadline;
        m_Result.latenciesMs.reserve(200000);
        for (auto& connection : m_Connections) {
            Open(connection);
            Next(connection);
        }
        epoll_event events[256];
        while (Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // Clamped to 1..50 ms: 0.4 ms left would round down to 0 and make the loop spin, and
            // the upper end brings a quiet loop back to check the deadline.
            const int ready = epoll_wait(m_Epoll, events, 256, static_cast<int>(std::clamp<long long>(left, 1, 50)));
            for (int i = 0; i < ready; ++i) {
                auto& connection = *static_cast<Connection*>(events[i].data.ptr);
                if (events[i].events & (EPOLLERR | EPOLLHUP)) {
                    Broken(connection);
                    continue;
                }
                if (events[i].events & EPOLLOUT) Send(connection);
                if (connection.fd >= 0 && (events[i].events & EPOLLIN)) Receive(connection);
            }
        }
        for (auto& connection : m_Connections)
            if (connection.fd >= 0) ::close(connection.fd);
        ::close(m_Epoll);
        m_Result.cpuSeconds = ThreadCpuSeconds() - cpuBefore;
        return std::move(m_Result);
    }

private:
    // Starts the connect without waiting for it; EPOLLOUT then reports when the socket can be
    // written. The caller closes the old descriptor first, and `in` is cleared because leftover
    // bytes belong to the old stream.
    void Open(Connection& connection) {
        connection.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(connection.port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(connection.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);  // EINPROGRESS
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT;
        event.data.ptr = &connection;
        epoll_ctl(m_Epoll, EPOLL_CTL_ADD, connection.fd, &event);
        connection.in.clear();
    }

    // Epoll is level-triggered here, so a writable socket would be reported on every wait.
    // EPOLLOUT is asked for only while bytes are left to send.
    void Watch(Connection& connection, bool writing) {
        epoll_event event{};
        event.events = EPOLLIN | (writing ? EPOLLOUT : 0u);
        event.data.ptr = &connection;
        epoll_ctl(m_Epoll, EPOLL_CTL_MOD, connection.fd, &event);
    }

    // The connection's next request, unless the run is over.
    void Next(Connection& connection) {
        connection.busy = false;
        // The increment claims a place across all workers: with m_Max 100, the values 0 to 99 get
        // a request and later ones leave the connection idle. Past the deadline nothing is
        // claimed.
        if (Clock::now() >= m_Deadline || m_Issued++ >= m_Max) return;
        connection.out = m_Request(connection.index, connection.sequence++);
        connection.sent = 0;
        connection.busy = true;
        connection.began = Clock::now();
        Send(connection);
    }

    // Starts a new request for Next and resumes a partly sent one on EPOLLOUT, continuing at
    // `sent`. With nothing left to send it only drops the interest in EPOLLOUT.
    void Send(Connection& connection) {
        while (connection.busy && connection.sent < connection.out.size()) {
            const ssize_t wrote = ::send(connection.fd, connection.out.data() + connection.sent,
                                         connection.out.size() - connection.sent, MSG_NOSIGNAL);
            if (wrote > 0) {
                connection.sent += static_cast<size_t>(wrote);
                continue;
            }
            if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN)) {
                Watch(connection, true);
                return;
            }
            Broken(connection);
            return;
        }
        Watch(connection, false);
    }

    void Receive(Connection& connection) {
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                connection.in.append(chunk, static_cast<size_t>(got));
                // A short read means the socket was drained for now, which saves a recv that would
                // only return EAGAIN; epoll reports whatever arrives later.
                if (static_cast<size_t>(got) < sizeof chunk) break;
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            Broken(connection);  // closed by the server, or reset
            return;
        }
        const Answer answer = Parse(connection.in);
        if (answer.length == 0) return;
        // An answer nobody asked for is taken off the buffer without being counted.
        if (connection.busy) {
            ++m_Result.requests;
            if (answer.status != m_Expected) Fail(answer.status, connection.in.substr(0, std::min(answer.length, size_t{300})));
            m_Result.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - connection.began).count());
        }
        connection.in.erase(0, answer.length);
        if (answer.closes) {
            ::close(connection.fd);
            Open(connection);
        }
        Next(connection);
    }

    // Counts a failure only if a request was under way; an idle keep-alive connection may be
    // closed without one. The lost request adds no latency and is not repeated: Next claims a new
    // one.
    void Broken(Connection& connection) {
        if (connection.busy) {
            ++m_Result.requests;
            Fail(0, std::string("the connection broke: ") + std::strerror(errno));
        }
        ::close(connection.fd);
        connection.busy = false;
        Open(connection);
        Next(connection);
    }

    // The first few failures of a run are told on stderr, to say why.
    void Fail(int status, const std::string& what) {
        ++m_Result.failures;
        // One counter for all workers and every Run of the process, so five messages in total.
        static std::atomic<int> told{0};
        if (told++ < 5) std::fprintf(stderr, "failed request (status %d): %s\n", status, what.c_str());
    }

    const LoadGenerator::Request& m_Request;
    int m_Expected;
    std::atomic<size_t>& m_Issued;
    size_t m_Max;
    int m_Epoll = -1;
    Clock::time_point m_Deadline;
    std::vector<Connection> m_Connections;  // never resized after Run starts: epoll holds pointers
    LoadGenerator::Result m_Result;
};

}  // namespace

// Both counts are raised to at least 1. `ports` must not be empty, since Run takes a remainder by
// its size.
LoadGenerator::LoadGenerator(std::vector<int> ports, size_t connections, unsigned threads)
    : m_Ports(std::move(ports)), m_Connections(std::max<size_t>(1, connections)), m_Threads(std::max(1u, threads)) {}

LoadGenerator::Result LoadGenerator::Run(std::chrono::milliseconds duration, size_t maxRequests, int expectedStatus,
                                         const Request& request) const {
    std::atomic<size_t> issued{0};
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(m_Threads, m_Connections));
    std::vector<Worker> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(request, expectedStatus, issued, maxRequests);
    // Round-robin over workers and ports alike: with 2 threads and 4 ports, connection 5 goes to
    // worker 1 and the port at index 1.
    for (size_t c = 0; c < m_Connections; ++c) workers[c % threads].Add(c, m_Ports[c % m_Ports.size()]);
    std::vector<Result> results(threads);
    const auto deadline = Clock::now() + duration;
    std::vector<std::thread> running;
    // Each thread writes only its own slot of `results`, which has its full size already, so no
    // lock is needed. `t` is captured by value because the loop goes on changing it.
    for (unsigned t = 0; t < threads; ++t) running.emplace_back([&, t] { results[t] = workers[t].Run(deadline); });
    for (auto& thread : running) thread.join();
    Result total;
    // Workers stay in their loops until the shared deadline even when maxRequests is used up, so
    // the duration asked for is the time covered.
    total.seconds = std::chrono::duration<double>(duration).count();
    for (auto& result : results) {
        total.requests += result.requests;
        total.failures += result.failures;
        total.cpuSeconds += result.cpuSeconds;
        total.latenciesMs.insert(total.latenciesMs.end(), result.latenciesMs.begin(), result.latenciesMs.end());
    }
    return total;
}

std::string LoadGenerator::HttpText(const std::string& method, const std::string& target, const std::string& token,
                                    const std::string& body) {
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty()) text += "Authorization: Bearer " + token + "\r\n";
    // A POST or PUT without a body still states Content-Length: 0, so that the server knows where
    // the request ends.
    if (!body.empty() || method == "POST" || method == "PUT")
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n";
    text += body;
    return text;
}
