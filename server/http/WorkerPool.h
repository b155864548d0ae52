#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace server {

// A fixed number of threads for the work that blocks (storage, password hashes), so the
// I/O threads never wait on it. The queue is bounded: past it a job is refused at once, and
// the caller answers "busy" instead of piling up work. A job that an idle thread will start
// at once does not count as waiting.
class WorkerPool {
public:
    WorkerPool(unsigned threads, size_t maxQueued);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool is stopping; the job is then not run.
    bool TryPost(std::function<void()> job);

    // Runs the job on a pool thread and waits for its result (an exception it throws comes
    // out here); nothing, without running it, when the queue is full.
    template <class Job>
    auto Run(Job job) -> std::optional<decltype(job())> {
        std::packaged_task<decltype(job())()> task(std::move(job));
        auto result = task.get_future();
        if (!TryPost([&task] { task(); })) return std::nullopt;
        return result.get();
    }

    // Runs what is queued, then joins the threads.
    void Stop();

    unsigned threads() const { return m_ThreadCount; }
    // The most jobs that ever ran at the same moment.
    unsigned peakRunning() const;
    // Jobs running and waiting now.
    unsigned running() const;
    size_t queued() const;

private:
    void Work();

    mutable std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<std::function<void()>> m_Jobs;
    size_t m_MaxQueued;
    unsigned m_ThreadCount;
    unsigned m_Running = 0;
    unsigned m_PeakRunning = 0;
    bool m_Stopping = false;
    std::vector<std::thread> m_Threads;
};

}  // namespace server
