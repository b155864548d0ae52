/*
 * Exercises coroutine tasks: when they start, which thread they resume on, and where their
 * exceptions go. Small coroutines hand work to a worker thread and are then awaited by others,
 * waited for by the test, or let go with FireAndForget. The test thread acts as the main thread,
 * so it has to keep running the main thread queue for waiting tasks to get on.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/async/Task.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

// A failure with a code of its own and a more specific kind below it, the way the service
// errors are built: the task only ever sees them as exceptions.
class CodedFailure : public std::runtime_error {
public:
    CodedFailure(int code, const std::string& message) : std::runtime_error(message), m_Code(code) {}
    int code() const { return m_Code; }

private:
    int m_Code;
};

class NotFoundFailure : public CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

Task<int> Immediate(int value) { co_return value; }

Task<int> OnWorker(int value, std::thread::id* workerThread) {
    int doubled = co_await RunOnWorker([value, workerThread] {
        *workerThread = std::this_thread::get_id();
        return value * 2;
    });
    co_return doubled;
}

Task<void> FailsOnWorker() {
    // Thrown on the worker, so the exception has to cross back to whoever awaits the task.
    co_await RunOnWorker([] { throw NotFoundFailure(404, "no entry"); });
}

// Traced with its numbers: 5 is doubled to 10 on the worker, 1 is added, and the result is "11".
Task<std::string> Chain(std::thread::id* resumedOn) {
    std::thread::id worker;
    int a = co_await OnWorker(5, &worker);
    *resumedOn = std::this_thread::get_id();
    int b = co_await Immediate(a + 1);
    co_return std::to_string(b);
}

}  // namespace

TEST(Task, RunsEagerlyUntilItsFirstWait) {
    bool reachedWait = false;
    auto body = [&]() -> Task<void> {
        reachedWait = true;
        co_await YieldToMainThread{};
    };
    // The closure stays in a named variable because the coroutine reaches its captures through it,
    // even after a suspension.
    Task<void> task = body();
    EXPECT_TRUE(reachedWait);
    EXPECT_FALSE(task.isDone());
    WaitFor(task);
    EXPECT_TRUE(task.isDone());
}

TEST(Task, ResumesOnTheMainThreadAfterWorkerWork) {
    std::thread::id resumedOn;
    auto task = Chain(&resumedOn);
    EXPECT_EQ(WaitFor(task), "11");
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST(Task, TypedExceptionsTravelThroughAwait) {
    auto outer = []() -> Task<int> {
        try {
            co_await FailsOnWorker();
        } catch (const CodedFailure& e) {
            // The specific kind still arrives as its base.
            EXPECT_EQ(e.code(), 404);
            EXPECT_STREQ(e.what(), "no entry");
            co_return 1;
        }
        co_return 0;
    };
    EXPECT_EQ(WaitFor(outer()), 1);
    auto direct = FailsOnWorker();
    EXPECT_THROW(WaitFor(direct), NotFoundFailure);
}

TEST(Task, FireAndForgetLogsWhatEscapes) {
    CapturedLog capture;
    FireAndForget(FailsOnWorker());
    // Nothing can be waited on here, so the queue is polled for up to 100 rounds of 20 ms, about
    // two seconds, until the message appears.
    for (int i = 0; i < 100 && !capture.Contains(LogLevel::Error, "no entry"); ++i)
        MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(20));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "no entry"));
}

TEST(Task, AnObservedFailureIsNotLoggedAgain) {
    CapturedLog capture;
    {
        // The inner scope destroys the task before the log is counted, so a report made on
        // destruction would be caught too.
        auto task = FailsOnWorker();
        EXPECT_THROW(WaitFor(task), CodedFailure);
    }
    EXPECT_EQ(capture.Count(LogLevel::Error), 0u);
}
