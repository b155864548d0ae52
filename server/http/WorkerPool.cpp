/*
 * Callers append jobs to one deque under m_Mutex, and each pool thread loops in Work, taking the
 * oldest job and running it with the lock released. The same lock guards the running count, which
 * TryPost uses to decide how many jobs the deque may hold. Stop raises a flag, lets the threads
 * drain the deque, then joins them.
 */
#include "server/http/WorkerPool.h"

#include <algorithm>

namespace server {

WorkerPool::WorkerPool(unsigned threads, size_t maxQueued)
    : m_MaxQueued(maxQueued), m_ThreadCount(std::max(1u, threads)) {
    m_Threads.reserve(m_ThreadCount);
    for (unsigned i = 0; i < m_ThreadCount; ++i) m_Threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::TryPost(std::function<void()> job) {
    {
        std::lock_guard lock(m_Mutex);
        // A job counts as running only once a thread has popped it, so idle threads add room. With
        // 4 threads, 3 of them running, and m_MaxQueued 2, the deque may hold 3 jobs.
        const size_t idle = m_ThreadCount - m_Running;
        if (m_Stopping || m_Jobs.size() >= m_MaxQueued + idle) return false;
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

unsigned WorkerPool::running() const {
    std::lock_guard lock(m_Mutex);
    return m_Running;
}

size_t WorkerPool::queued() const {
    std::lock_guard lock(m_Mutex);
    return m_Jobs.size();
}

unsigned WorkerPool::peakRunning() const {
    std::lock_guard lock(m_Mutex);
    return m_PeakRunning;
}

void WorkerPool::Work() {
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Ready.wait(lock, [this] { return m_Stopping || !m_Jobs.empty(); });
        if (m_Jobs.empty()) return;  // stopping, with nothing left to do
        std::function<void()> job = std::move(m_Jobs.front());
        m_Jobs.pop_front();
        ++m_Running;
        m_PeakRunning = std::max(m_PeakRunning, m_Running);
        lock.unlock();
        job();
        lock.lock();
        --m_Running;
    }
}

}  // namespace server
