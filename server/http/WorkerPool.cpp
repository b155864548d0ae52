#include "server/http/WorkerPool.h"

namespace server {

WorkerPool::WorkerPool(unsigned threads, size_t maxQueued) : m_MaxQueued(maxQueued) {
    m_Threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) m_Threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::TryPost(std::function<void()> job) {
    {
        std::lock_guard lock(m_Mutex);
        if (m_Stopping || m_Jobs.size() >= m_MaxQueued) return false;
        m_Jobs.push_back(std::move(job));
    }
    m_Ready.notify_one();
    return true;
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(m_Mutex);
        if (m_Stopping && m_Threads.empty()) return;
        m_Stopping = true;
    }
    m_Ready.notify_all();
    for (auto& thread : m_Threads)
        if (thread.joinable()) thread.join();
    m_Threads.clear();
}

void WorkerPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_Mutex);
            m_Ready.wait(lock, [this] { return m_Stopping || !m_Jobs.empty(); });
            if (m_Jobs.empty()) return;
            job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
        }
        job();
    }
}

}  // namespace server
