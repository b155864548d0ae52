#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/base/Id.h"

namespace engine {

class Component;
class RoutineScheduler;

// Identifies a started routine, for StopCoroutine.
using RoutineId = Id<struct RoutineTag>;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until, Child };
    Kind kind = Kind::None;
    double until = 0.0;                 // GameSeconds / RealSeconds: the clock value to reach
    uint64_t frame = 0;                 // the frame it suspended in
    std::function<bool()> condition;    // Until
    RoutineId child;                    // Child: the routine it waits for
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

        // A routine's frame goes back to a free list of its size when it ends, so that the
        // routines started again and again (a hit's blinking, an effect's release) cost no
        // allocation once one of them has run.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Coroutine = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Coroutine coroutine) : m_Coroutine(coroutine) {}
    Routine(Routine&& other) noexcept : m_Coroutine(std::exchange(other.m_Coroutine, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (m_Coroutine) m_Coroutine.destroy();
            m_Coroutine = std::exchange(other.m_Coroutine, {});
        }
        return *this;
    }
    ~Routine() {
        if (m_Coroutine) m_Coroutine.destroy();
    }

    Coroutine Release() { return std::exchange(m_Coroutine, {}); }

    // `co_await OtherRoutine()` inside a routine runs the other one to its end first.
    struct ChildAwaiter {
        Coroutine child;
        RoutineId childId;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Coroutine parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release(), {}}; }

private:
    Coroutine m_Coroutine;
};

namespace detail {
template <RoutineWait::Kind K>
struct SimpleWait {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Coroutine routine) const noexcept;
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
    void await_suspend(Routine::Coroutine routine) const noexcept;
    void await_resume() const noexcept {}
};

// Resume once this many real seconds passed, whatever the time scale.
struct WaitRealSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Coroutine routine) const noexcept;
    void await_resume() const noexcept {}
};

// Resume on the first frame on which the condition holds (checked once per frame).
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Coroutine routine);
    void await_resume() const noexcept {}
};

}  // namespace engine
