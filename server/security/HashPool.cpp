#include "server/security/HashPool.h"

#include <algorithm>

namespace server {

HashPool::HashPool(unsigned threads, size_t maxWaiting) : m_MaxWaiting(maxWaiting) {
    for (unsigned i = 0; i < std::max(1u, threads); ++i) m_Threads.emplace_back([this] { Work(); });
}

HashPool::~HashPool() {
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Signal.notify_all();
    for (auto& thread : m_Threads) thread.join();
}

bool HashPool::Enqueue(std::function<void()> work) {
    {
        std::lock_guard lock(m_Mutex);
        // Jobs that are waiting but will start at once (an idle thread) do not count.
        const size_t idle = m_Threads.size() - m_Running;
        if (m_Stopping || m_Waiting.size() >= m_MaxWaiting + idle) return false;
        m_Waiting.push_back(std::move(work));
    }
    m_Signal.notify_one();
    return true;
}

void HashPool::Work() {
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Signal.wait(lock, [this] { return m_Stopping || !m_Waiting.empty(); });
        if (m_Waiting.empty()) return;  // stopping, with nothing left to do
        auto work = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        ++m_Running;
        m_PeakRunning = std::max(m_PeakRunning, m_Running);
        lock.unlock();
        work();  // a packaged task: whatever it throws stays in its future
        lock.lock();
        --m_Running;
    }
}

unsigned HashPool::peakRunning() const {
    std::lock_guard lock(m_Mutex);
    return m_PeakRunning;
}

}  // namespace server
