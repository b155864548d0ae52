#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/async/MainThreadQueue.h"
#include "engine/async/WorkerPool.h"

namespace engine {

// Asynchronous service work. A Task starts at once and runs on the caller's thread up to
// its first wait; everything it waits for resumes it on the main thread, so task code may
// touch scene objects freely. Exceptions travel to whoever awaits the task. A task whose
// Task object is dropped before it finishes runs on by itself ("fire and forget"), and an
// exception that escapes it then is written to the log instead of being lost.
template <class T = void>
class Task;

namespace detail {

void ReportUnobservedTaskFailure(std::exception_ptr error);

struct TaskPromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;
    bool done = false;
    bool detached = false;  // the Task object is gone: the frame frees itself when done
    bool observed = false;  // someone took the result (or the exception)

    std::suspend_never initial_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            Promise& promise = self.promise();
            promise.done = true;
            if (promise.continuation) return promise.continuation;
            if (promise.detached) {
                if (promise.exception) ReportUnobservedTaskFailure(promise.exception);
                self.destroy();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
};

template <class T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& result) {
        value.emplace(std::forward<U>(result));
    }
    T Take() {
        observed = true;
        if (exception) std::rethrow_exception(exception);
        return std::move(*value);
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void Take() {
        observed = true;
        if (exception) std::rethrow_exception(exception);
    }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Coroutine = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Coroutine coroutine) : m_Coroutine(coroutine) {}
    Task(Task&& other) noexcept : m_Coroutine(std::exchange(other.m_Coroutine, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Release();
            m_Coroutine = std::exchange(other.m_Coroutine, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(); }

    bool valid() const { return static_cast<bool>(m_Coroutine); }
    bool isDone() const { return m_Coroutine && m_Coroutine.promise().done; }
    bool isFaulted() const { return isDone() && m_Coroutine.promise().exception != nullptr; }

    // The result of a finished task; rethrows its exception.
    T Get() {
        if (!isDone()) throw std::logic_error("Task result read before the task finished");
        return m_Coroutine.promise().Take();
    }

    // Lets the task run on by itself; what escapes it is logged.
    void Detach() && { Release(); }

    // Awaiting from another coroutine.
    bool await_ready() const noexcept { return !m_Coroutine || m_Coroutine.promise().done; }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept { m_Coroutine.promise().continuation = awaiting; }
    T await_resume() {
        if (!m_Coroutine) throw std::logic_error("Awaited an empty Task");
        return m_Coroutine.promise().Take();
    }

private:
    void Release() {
        if (!m_Coroutine) return;
        auto& promise = m_Coroutine.promise();
        if (promise.done) {
            if (promise.exception && !promise.observed) detail::ReportUnobservedTaskFailure(promise.exception);
            m_Coroutine.destroy();
        } else {
            promise.detached = true;
        }
        m_Coroutine = {};
    }

    Coroutine m_Coroutine;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

// Starts a task and forgets it; a failure is logged.
inline void FireAndForget(Task<void>&& task) { std::move(task).Detach(); }

// Runs blocking work on a worker thread and resumes the awaiting task on the main thread
// with its result (or its exception).
template <class Fn>
auto RunOnWorker(Fn work) {
    using Result = std::invoke_result_t<Fn>;
    struct Awaiter {
        Fn work;
        std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
        std::exception_ptr error;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting) {
            WorkerPool::Instance().Submit([this, awaiting] {
                try {
                    if constexpr (std::is_void_v<Result>) {
                        work();
                        result.emplace(true);
                    } else {
                        result.emplace(work());
                    }
                } catch (...) {
                    error = std::current_exception();
                }
                MainThreadQueue::Instance().Post([awaiting] { awaiting.resume(); });
            });
        }
        Result await_resume() {
            if (error) std::rethrow_exception(error);
            if constexpr (!std::is_void_v<Result>) return std::move(*result);
        }
    };
    return Awaiter{std::move(work), std::nullopt, nullptr};
}

// Resumes the awaiting task on the next drain of the main-thread queue.
struct YieldToMainThread {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        MainThreadQueue::Instance().Post([awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}
};

// For tools and tests outside the frame loop: drains the main-thread queue until the task
// finishes, then returns its result. Throws std::runtime_error when the time is up.
template <class T>
T WaitFor(Task<T>& task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!task.isDone()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) throw std::runtime_error("Timed out waiting for a task");
        MainThreadQueue::Instance().WaitAndRun(
            std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                     std::chrono::milliseconds(50)));
    }
    return task.Get();
}

template <class T>
T WaitFor(Task<T>&& task, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    Task<T> owned = std::move(task);
    return WaitFor(owned, timeout);
}

}  // namespace engine
