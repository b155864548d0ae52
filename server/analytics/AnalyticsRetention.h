#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/api/ApiContext.h"

namespace server {

// Keeps the event table within the operator's bounds (AnalyticsSettings): a thread of its
// own sweeps it every `sweepEvery`, and at once when an append finds it over size, so the
// requests that bring events never wait for a sweep.
class AnalyticsRetention {
public:
    explicit AnalyticsRetention(ApiContext context);
    ~AnalyticsRetention();
    AnalyticsRetention(const AnalyticsRetention&) = delete;
    AnalyticsRetention& operator=(const AnalyticsRetention&) = delete;

    // After an append: the stored events now take `storedBytes`.
    void Appended(std::int64_t storedBytes);

private:
    void Sweep();
    void Loop();

    ApiContext m_Context;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Due = false;
    bool m_Stopping = false;
    std::thread m_Thread;
};

}  // namespace server
