/*
 * Request and storage timings are added to maps under one mutex, and Render turns those maps into
 * text when a scrape asks for it. Gauges and outside counters are kept as callbacks instead of
 * values: Render copies them under the lock, releases it, then calls each one. Both kinds of
 * histogram share the same buckets and the same rendering.
 */
#include "server/observe/Metrics.h"

#include <charconv>

namespace server {
namespace {

std::string Number(double value) {
    char text[64];
    // to_chars gives the shortest text that reads back as the same double and ignores the locale,
    // so the decimal point is never a comma. It writes no terminating zero, hence the string is
    // built from the two pointers.
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// A label value with the three characters the format escapes.
std::string Escaped(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Name and help are written as given, without escaping, so a help text has to stay on one line.
void Family(std::string& out, const std::string& name, const char* type, const std::string& help) {
    out += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

// Bounds are inclusive and the value lands in one bucket only. 0.003 s passes 0.0005, 0.001 and
// 0.0025 and stops at 0.005, index 3; 3 s passes all twelve bounds and lands in the last slot,
// index 12.
void Metrics::Histogram::Add(double seconds) {
    size_t bucket = 0;
    while (bucket < k_Buckets.size() && seconds > k_Buckets[bucket]) ++bucket;
    ++counts[bucket];
    sum += seconds;
    ++count;
}

void Metrics::RecordRequest(std::string_view route, std::string_view method, int status,
                            std::chrono::nanoseconds took) {
    const double seconds = std::chrono::duration<double>(took).count();
    // One lock covers all three maps, so a scrape sees a request in each family it belongs to or
    // in none.
    std::lock_guard lock(m_Mutex);
    ++m_Requests[{std::string(route), std::string(method), status}];
    m_Latency[std::string(route)].Add(seconds);
    if (status >= 500) ++m_ServerErrors[std::string(route)];
}

void Metrics::RecordStorage(std::string_view what, std::chrono::nanoseconds took) {
    const double seconds = std::chrono::duration<double>(took).count();
    std::lock_guard lock(m_Mutex);
    m_Storage[std::string(what)].Add(seconds);
}

// The callback is run later, on whichever thread calls Render, and there is no way to remove it.
// Whatever it captures must stay alive for as long as Render may be called.
void Metrics::AddGauge(std::string name, std::string help, std::function<double()> read) {
    std::lock_guard lock(m_Mutex);
    m_Gauges.push_back(Gauge{std::move(name), std::move(help), std::move(read)});
}

void Metrics::AddCounters(std::string name, std::string help, std::function<std::vector<Sample>()> read) {
    std::lock_guard lock(m_Mutex);
    m_Counters.push_back(Counters{std::move(name), std::move(help), std::move(read)});
}

void Metrics::RenderHistogram(std::string& out, const std::string& name, const std::string& labels,
                              const Histogram& histogram) {
    // The format wants each bucket to include the ones below it, while Add fills them separately,
    // so the sum is built here: counts of 2, 1, 0 are written as 2, 3, 3. The +Inf line therefore
    // equals the histogram's count.
    std::uint64_t cumulative = 0;
    for (size_t i = 0; i <= k_Buckets.size(); ++i) {
        cumulative += histogram.counts[i];
        const std::string bound = i < k_Buckets.size() ? Number(k_Buckets[i]) : "+Inf";
        out += name + "_bucket{" + labels + (labels.empty() ? "" : ",") + "le=\"" + bound + "\"} " +
               std::to_string(cumulative) + "\n";
    }
    // Bucket lines carry at least the le label, but the sum and count lines may have none, and
    // then the braces are left out.
    const std::string braces = labels.empty() ? "" : "{" + labels + "}";
    out += name + "_sum" + braces + " " + Number(histogram.sum) + "\n";
    out += name + "_count" + braces + " " + std::to_string(histogram.count) + "\n";
}

std::string Metrics::Render() const {
    std::vector<Gauge> gauges;
    std::vector<Counters> counters;
    std::string out;
    {
        std::lock_guard lock(m_Mutex);
        Family(out, "tarnwick_http_requests_total", "counter", "Requests answered, by route, method and status.");
        for (const auto& [key, count] : m_Requests) {
            const auto& [route, method, status] = key;
            out += "tarnwick_http_requests_total{route=\"" + Escaped(route) + "\",method=\"" + Escaped(method) +
                   "\",status=\"" + std::to_string(status) + "\"} " + std::to_string(count) + "\n";
        }
        Family(out, "tarnwick_http_request_duration_seconds", "histogram",
               "Time from a request's dispatch to its answer, by route.");
        for (const auto& [route, histogram] : m_Latency)
            RenderHistogram(out, "tarnwick_http_request_duration_seconds", "route=\"" + Escaped(route) + "\"", histogram);
        Family(out, "tarnwick_http_server_errors_total", "counter", "Answers with a 5xx status, by route.");
        for (const auto& [route, count] : m_ServerErrors)
            out += "tarnwick_http_server_errors_total{route=\"" + Escaped(route) + "\"} " + std::to_string(count) + "\n";
        Family(out, "tarnwick_storage_duration_seconds", "histogram",
               "Time spent in the database: waiting for a pooled connection, and running operations.");
        for (const auto& [what, histogram] : m_Storage)
            RenderHistogram(out, "tarnwick_storage_duration_seconds", "phase=\"" + Escaped(what) + "\"", histogram);
        // The copies keep the callbacks usable after the lock is released, even if another thread
        // registers one and the vector reallocates.
        gauges = m_Gauges;
        counters = m_Counters;
    }
    // Read outside the lock: a gauge or a counter may take locks of its own.
    for (const auto& family : counters) {
        Family(out, family.name, "counter", family.help);
        for (const Sample& sample : family.read()) {
            std::string labels;
            // An empty string marks the first label, so commas go only between labels. Values are
            // escaped; label names are not.
            for (const auto& [label, value] : sample.labels)
                labels += (labels.empty() ? "" : ",") + label + "=\"" + Escaped(value) + "\"";
            out += family.name + (labels.empty() ? "" : "{" + labels + "}") + " " + Number(sample.value) + "\n";
        }
    }
    for (const auto& gauge : gauges) {
        Family(out, gauge.name, "gauge", gauge.help);
        out += gauge.name + " " + Number(gauge.read()) + "\n";
    }
    return out;
}

}  // namespace server
