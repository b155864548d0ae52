#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace server {

// What operators watch, in Prometheus's text format: requests and their latency by route,
// server errors, storage timings, and gauges read when scraped (open connections, queue
// depths). Counts are this process's own since it started; a scraper adds the servers up.
// Safe to use from any thread.
class Metrics {
public:
    // Recording
    void RecordRequest(std::string_view route, std::string_view method, int status, std::chrono::nanoseconds took);
    void RecordStorage(std::string_view what, std::chrono::nanoseconds took);
    // A value read at each scrape.
    void AddGauge(std::string name, std::string help, std::function<double()> read);
    // A family of counters that another part keeps, read at each scrape: one sample a set of
    // labels (name and value, in the order given).
    struct Sample {
        std::vector<std::pair<std::string, std::string>> labels;
        double value = 0;
    };
    void AddCounters(std::string name, std::string help, std::function<std::vector<Sample>()> read);

    // The exposition, every family with its HELP and TYPE lines.
    std::string Render() const;

    static constexpr std::string_view k_ContentType = "text/plain; version=0.0.4; charset=utf-8";

private:
    // Upper bounds of the latency buckets, in seconds (+Inf is implied).
    static constexpr std::array<double, 12> k_Buckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                         0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    struct Histogram {
        std::array<std::uint64_t, k_Buckets.size() + 1> counts{};  // the last one is +Inf
        double sum = 0;
        std::uint64_t count = 0;
        void Add(double seconds);
    };
    struct Gauge {
        std::string name;
        std::string help;
        std::function<double()> read;
    };
    struct Counters {
        std::string name;
        std::string help;
        std::function<std::vector<Sample>()> read;
    };
    static void RenderHistogram(std::string& out, const std::string& name, const std::string& labels,
                                const Histogram& histogram);

    mutable std::mutex m_Mutex;
    std::map<std::tuple<std::string, std::string, int>, std::uint64_t> m_Requests;  // route, method, status
    std::map<std::string, Histogram> m_Latency;                                      // by route
    std::map<std::string, std::uint64_t> m_ServerErrors;                             // 5xx by route
    std::map<std::string, Histogram> m_Storage;                                      // by what was timed
    std::vector<Gauge> m_Gauges;
    std::vector<Counters> m_Counters;
};

}  // namespace server
