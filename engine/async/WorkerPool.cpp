#include "engine/async/WorkerPool.h"

#include <algorithm>

#include "engine/async/MainThreadQueue.h"

namespace engine {

WorkerPool& WorkerPool::Instance() {
    // Workers post their results to the main-thread queue, so the queue must outlive the
    // pool: making it first puts its destruction after the pool's at exit.
    MainThreadQueue::Instance();
    // Service calls block on the network, so a few more threads than cores is right.
    static WorkerPool pool(std::clamp(std::thread::hardware_concurrency() * 2, 4u, 16u));
    return pool;
}

WorkerPool::WorkerPool(unsigned threadCount) {
    for (unsigned i = 0; i < threadCount; ++i) m_Threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Signal.notify_all();
    for (auto& thread : m_Threads) thread.join();
}

void WorkerPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_Mutex);
        m_Jobs.push_back(std::move(job));
    }
    m_Signal.notify_one();
}

void WorkerPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_Mutex);
            m_Signal.wait(lock, [this] { return m_Stopping || !m_Jobs.empty(); });
            if (m_Jobs.empty()) return;
            job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
        }
        job();
    }
}

}  // namespace engine
