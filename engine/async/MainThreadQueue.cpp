/*
 * Carries closures from any thread to the one that drains them; a mutex guards the deque and a
 * condition variable wakes a waiting drain.
 */
#include "engine/async/MainThreadQueue.h"

namespace engine {

MainThreadQueue& MainThreadQueue::Instance() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Post(std::function<void()> work) {
    {
        std::lock_guard lock(m_Mutex);
        m_Work.push_back(std::move(work));
    }
    m_Signal.notify_all();
}

size_t MainThreadQueue::RunPending() {
    // Most frames have nothing queued: they must not pay for a batch (a deque allocates even
    // when empty).
    {
        std::lock_guard lock(m_Mutex);
        if (m_Work.empty()) return 0;
    }
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_Mutex);
        // Taking the whole deque lets items run without the lock, so an item can call Post without
        // deadlocking.
        batch.swap(m_Work);
    }
    for (auto& work : batch) work();
    return batch.size();
}

size_t MainThreadQueue::WaitAndRun(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(m_Mutex);
        // The predicate ignores spurious wake-ups and returns at once if work is already queued;
        // after a timeout RunPending simply returns 0.
        m_Signal.wait_for(lock, timeout, [this] { return !m_Work.empty(); });
    }
    return RunPending();
}

size_t MainThreadQueue::pendingCount() const {
    std::lock_guard lock(m_Mutex);
    return m_Work.size();
}

}  // namespace engine
