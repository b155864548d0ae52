#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

// Work handed to the main thread from anywhere. The frame loop drains it once per frame;
// code that waits for a task outside the loop (tools, tests) drains it while waiting.
class MainThreadQueue {
public:
    static MainThreadQueue& Instance();

    void Post(std::function<void()> work);
    // Runs what is queued now; work posted while running waits for the next call.
    // Returns the number of items run.
    size_t RunPending();
    // Blocks until something is queued or the time is up, then runs what is queued.
    size_t WaitAndRun(std::chrono::milliseconds timeout);
    size_t pendingCount() const;

    // The thread that drains the queue; set by the engine when it starts.
    void BindMainThread() { m_MainThread = std::this_thread::get_id(); }
    bool isMainThread() const { return std::this_thread::get_id() == m_MainThread; }

private:
    MainThreadQueue() : m_MainThread(std::this_thread::get_id()) {}

    mutable std::mutex m_Mutex;
    std::condition_variable m_Signal;
    std::deque<std::function<void()>> m_Work;
    std::thread::id m_MainThread;
};

}  // namespace engine
