#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// An open-loop-ish load generator over loopback: a few threads, each with an epoll loop
// holding many keep-alive connections, every connection with one request in flight. One
// blocking client per thread tops out at (threads / latency) whatever the servers can do;
// this keeps hundreds of requests in flight on two or three cores, so the clients are not
// what a run measures. Connections are spread evenly over the given ports.
class LoadGenerator {
public:
    // The whole HTTP/1.1 request (head and body) that connection `connection` sends as its
    // `sequence`th request.
    using Request = std::function<std::string(size_t connection, size_t sequence)>;

    struct Result {
        size_t requests = 0;   // answers read within the run, failures included
        size_t failures = 0;   // another status than expected, or the connection broke
        double seconds = 0;
        double cpuSeconds = 0;  // user + system time of the generator's own threads
        std::vector<double> latenciesMs;
    };

    LoadGenerator(std::vector<int> ports, size_t connections, unsigned threads);

    // Drives every connection for `duration` (or until `maxRequests` answers) and reports.
    // Requests still in flight at the end are neither counted nor waited for long.
    Result Run(std::chrono::milliseconds duration, size_t maxRequests, int expectedStatus, const Request& request) const;

    // "POST /path HTTP/1.1" with Host, keep-alive, the bearer token when not empty, and a
    // JSON body when not empty.
    static std::string HttpText(const std::string& method, const std::string& target, const std::string& token,
                                const std::string& body);

private:
    std::vector<int> m_Ports;
    size_t m_Connections;
    unsigned m_Threads;
};
