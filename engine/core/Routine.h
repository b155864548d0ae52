#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

class Component;
class RoutineScheduler;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until, Child };
    Kind kind = Kind::None;
    double until = 0.0;                 // GameSeconds / RealSeconds: the clock value to reach
    uint64_t frame = 0;                 // the frame it suspended in
    std::function<bool()> condition;    // Until
    uint64_t child = 0;                 // Child: the routine it waits for
};

// A timed routine: a coroutine owned by a component and advanced once per frame by the
// engine. It starts when handed to Component::StartCoroutine and stops with its owner.
//
//   Routine Countdown() {
//       for (int i = 5; i > 0; --i) { Show(i); co_await WaitSeconds{1}; }
//   }
class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineWait wait;
        RoutineScheduler* scheduler = nullptr;
        Component* owner = nullptr;

        Routine get_return_object() noexcept {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : m_Handle(handle) {}
    Routine(Routine&& other) noexcept : m_Handle(std::exchange(other.m_Handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (m_Handle) m_Handle.destroy();
            m_Handle = std::exchange(other.m_Handle, {});
        }
        return *this;
    }
    ~Routine() {
        if (m_Handle) m_Handle.destroy();
    }

    Handle Release() { return std::exchange(m_Handle, {}); }

    // `co_await OtherRoutine()` inside a routine runs the other one to its end first.
    struct ChildAwaiter {
        Handle child;
        uint64_t childId = 0;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    Handle m_Handle;
};

// Identifies a started routine, for StopCoroutine.
struct RoutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

namespace detail {
template <RoutineWait::Kind K>
struct SimpleWait {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume on the next frame, after the per-frame updates.
using NextFrame = detail::SimpleWait<RoutineWait::Kind::NextFrame>;
// Resume at the end of this frame, after everything else ran.
using EndOfFrame = detail::SimpleWait<RoutineWait::Kind::EndOfFrame>;

// Resume once this many seconds of game time passed (stands still at time scale 0).
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// Resume once this many real seconds passed, whatever the time scale.
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const noexcept;
    void await_resume() const noexcept {}
};

// Resume on the first frame on which the condition holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle routine);
    void await_resume() const noexcept {}
};

}  // namespace engine
