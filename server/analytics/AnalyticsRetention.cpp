/*
 * Trims stored analytics events by age and total size on a thread of its own. Loop sweeps once at
 * start, then after each sweepEvery or as soon as Appended reports too many bytes. m_Mutex guards
 * the m_Stopping and m_Due flags that wake it.
 */
#include "server/analytics/AnalyticsRetention.h"

#include "engine/log/Log.h"

namespace server {
namespace {
constexpr TimeMs k_MsPerDay = 24LL * 60 * 60 * 1000;
}

AnalyticsRetention::AnalyticsRetention(ApiContext context) : m_Context(context) {
    const auto& settings = m_Context.config.analytics;
    if (settings.retentionDays > 0 || settings.maxStoredBytes > 0) m_Thread = std::thread([this] { Loop(); });
}

AnalyticsRetention::~AnalyticsRetention() {
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
}

void AnalyticsRetention::Appended(std::int64_t storedBytes) {
    const std::int64_t most = m_Context.config.analytics.maxStoredBytes;
    if (most <= 0 || storedBytes <= most) return;
    {
        std::lock_guard lock(m_Mutex);
        m_Due = true;
    }
    m_Wake.notify_one();
}

void AnalyticsRetention::Sweep() {
    const auto& settings = m_Context.config.analytics;
    const TimeMs cutoff = settings.retentionDays > 0 ? m_Context.Now() - settings.retentionDays * k_MsPerDay : 0;
    // An exception that left the thread would end the program, so a failed sweep is logged and the
    // next one tries again.
    try {
        std::int64_t removed = m_Context.storage.TrimAnalyticsEvents(cutoff, settings.maxStoredBytes);
        if (removed > 0) engine::Log::Info("Analytics retention removed " + std::to_string(removed) + " events");
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Analytics retention failed: ") + e.what());
    }
}

void AnalyticsRetention::Loop() {
    std::unique_lock lock(m_Mutex);
    while (!m_Stopping) {
        // Unlocked while sweeping, so Appended does not wait for storage; m_Due set meanwhile
        // makes the wait below return at once.
        lock.unlock();
        Sweep();
        lock.lock();
        m_Wake.wait_for(lock, m_Context.config.analytics.sweepEvery, [this] { return m_Stopping || m_Due; });
        m_Due = false;
    }
}

}  // namespace server
