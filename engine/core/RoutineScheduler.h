#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

// Advances every running routine once per frame. Routines are owned here; a component's
// routines end when it is disabled, deactivated or destroyed.
class RoutineScheduler {
public:
    RoutineScheduler() { m_Entries.reserve(32); }
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait. `stopsWithOwner` false keeps it
    // running while the owner is inactive (delayed calls); it still ends on destroy.
    RoutineId Start(Component* owner, Routine routine, std::string name = {}, bool stopsWithOwner = true);
    void Stop(RoutineId id);
    // Ends every routine of the owner; `destroying` also ends those kept across deactivation.
    void StopAll(Component* owner, bool destroying);
    void StopNamed(Component* owner, const std::string& name);
    bool IsRunning(RoutineId id) const;
    bool IsRunningNamed(const Component* owner, const std::string& name) const;
    size_t runningCount() const;
    // Ends everything without running any more of it (world teardown).
    void Clear();

    // The frame loop's two moments: after the per-frame updates, and at the end of the frame.
    void ResumeFrame(uint64_t frame, double gameTime, double realTime);
    void ResumeEndOfFrame();

    // Used by the awaiters.
    RoutineId StartChild(Routine::Coroutine parent, Routine::Coroutine child);

private:
    struct Entry {
        RoutineId id;
        Routine::Coroutine coroutine;
        Component* owner;
        std::string name;
        bool stopsWithOwner;
        bool stopRequested = false;
    };

    bool Ready(const Entry& entry, uint64_t frame, double gameTime, double realTime) const;
    void Resume(size_t index);
    void Sweep();
    Entry* FindEntry(RoutineId id);
    const Entry* FindEntry(RoutineId id) const;
    void RequestStop(Entry& entry);
    bool IsExecuting(RoutineId id) const;

    std::vector<Entry> m_Entries;
    uint64_t m_NextId = 1;
    std::vector<RoutineId> m_RunningStack;  // routines executing right now (a parent starts its child)
    bool m_NeedsSweep = false;
};

}  // namespace engine
