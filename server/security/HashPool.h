#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <deque>
#include <thread>
#include <vector>

namespace server {

// Threads of their own for password hashing. A hash at a player's cost takes tens of
// milliseconds and tens of megabytes; on these threads at most `threads` run at once, so
// a flood of sign-ups spends a bounded share of the cores and of memory, and the other
// requests keep theirs. At most `maxWaiting` more wait their turn; past that a request is
// refused at once rather than held.
class HashPool {
public:
    HashPool(unsigned threads, size_t maxWaiting);
    ~HashPool();
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    // Runs the job on a pool thread and waits for its result (an exception it throws comes
    // out here); nothing, without running it, when the pool is full.
    template <class Job>
    auto Run(Job job) -> std::optional<decltype(job())> {
        using Value = decltype(job());
        std::packaged_task<Value()> task(std::move(job));
        auto result = task.get_future();
        if (!Enqueue([&task] { task(); })) return std::nullopt;
        return result.get();
    }

    unsigned threads() const { return static_cast<unsigned>(m_Threads.size()); }
    // The most jobs that ever ran at the same moment.
    unsigned peakRunning() const;

private:
    bool Enqueue(std::function<void()> work);
    void Work();

    size_t m_MaxWaiting;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Signal;
    std::deque<std::function<void()>> m_Waiting;
    unsigned m_Running = 0;
    unsigned m_PeakRunning = 0;
    bool m_Stopping = false;
    std::vector<std::thread> m_Threads;
};

}  // namespace server
