#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A few threads for blocking work (network, disk). Results go back to the main thread
// through the MainThreadQueue; nothing here touches scene objects.
class WorkerPool {
public:
    static WorkerPool& Instance();

    explicit WorkerPool(unsigned threadCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Submit(std::function<void()> job);

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Signal;
    std::deque<std::function<void()>> m_Jobs;
    std::vector<std::thread> m_Threads;
    bool m_Stopping = false;
};

}  // namespace engine
