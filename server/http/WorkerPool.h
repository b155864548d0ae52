#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

// A fixed number of threads for the work that blocks (storage, password hashes), so the
// I/O threads never wait on it. The queue is bounded: past it a job is refused at once,
// and the caller answers "busy" instead of piling up work.
class WorkerPool {
public:
    WorkerPool(unsigned threads, size_t maxQueued);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool is stopping; the job is then not run.
    bool TryPost(std::function<void()> job);
    // Runs what is queued, then joins the threads.
    void Stop();

private:
    void Work();

    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<std::function<void()>> m_Jobs;
    size_t m_MaxQueued;
    bool m_Stopping = false;
    std::vector<std::thread> m_Threads;
};

}  // namespace server
