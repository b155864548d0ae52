/*
 * Keeps a list of coroutines and runs each from one wait to the next. Start and StartChild append
 * an entry and run its first step at once; an awaiter then records in the promise what the routine
 * waits for, and ResumeFrame or ResumeEndOfFrame later reads that record and resumes those that
 * are due. An ended routine leaves an entry with a null handle, which Sweep removes once no
 * routine is executing. Coroutine frames come from a per-thread cache of freed blocks.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <array>
#include <exception>
#include <new>

#include "engine/core/Time.h"
#include "engine/log/Log.h"

namespace engine {

// Called while the exception is still being handled, which is why a bare rethrow can sort it by
// type. The error ends here: the routine goes to its final suspend point and Resume destroys it
// like one that finished.
void Routine::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed with an unknown error");
    }
}

namespace {

// Ended frames by size class (multiples of 64 bytes, up to 1 KiB), a few dozen of each kept.
constexpr std::size_t k_FrameGranule = 64;
constexpr std::size_t k_FrameClasses = 16;
constexpr std::size_t k_FramesKeptPerClass = 32;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool k_RecycleFrames = false;  // the sanitizer must see every frame end
#else
constexpr bool k_RecycleFrames = true;
#endif

// Set once this thread's cache is gone: a routine ended later (a static torn down after it)
// gives its frame straight back to the heap.
thread_local bool t_FrameCacheGone = false;

// One linked list of free blocks per size class, last in first out. It needs no lock, as each
// thread has its own instance, and must not be copied, since two copies would free the same blocks
// twice.
class FrameCache {
public:
    FrameCache() = default;
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;
    ~FrameCache() {
        t_FrameCacheGone = true;
        for (FreeFrame*& head : m_Heads)
            while (FreeFrame* frame = head) {
                head = frame->next;
                ::operator delete(frame);
            }
    }

    // Rounds up to whole granules and counts from zero: 1 to 64 bytes give class 0, 65 gives 1,
    // 1024 gives 15, and 1025 gives 16, which is past the last list and goes to the heap.
    static std::size_t ClassOf(std::size_t size) { return (size + k_FrameGranule - 1) / k_FrameGranule - 1; }

    void* Take(std::size_t size) {
        const std::size_t sizeClass = ClassOf(size);
        if (!k_RecycleFrames || sizeClass >= k_FrameClasses) return ::operator new(size);
        if (FreeFrame* frame = m_Heads[sizeClass]) {
            m_Heads[sizeClass] = frame->next;
            --m_Counts[sizeClass];
            return frame;
        }
        // Allocates the full class size, not the requested one, so that the block can later serve
        // any frame of its class: 100 bytes fall in class 1 and get 128.
        return ::operator new((sizeClass + 1) * k_FrameGranule);
    }

    void Give(void* memory, std::size_t size) noexcept {
        const std::size_t sizeClass = ClassOf(size);
        // A full list sends the block back to the heap, which bounds what a thread holds: 32
        // blocks in each of 16 classes come to 272 KiB at most.
        if (!k_RecycleFrames || sizeClass >= k_FrameClasses || m_Counts[sizeClass] >= k_FramesKeptPerClass) {
            ::operator delete(memory);
            return;
        }
        auto* frame = static_cast<FreeFrame*>(memory);
        frame->next = m_Heads[sizeClass];
        m_Heads[sizeClass] = frame;
        ++m_Counts[sizeClass];
    }

private:
    struct FreeFrame {
        FreeFrame* next;
    };
    std::array<FreeFrame*, k_FrameClasses> m_Heads{};
    std::array<std::size_t, k_FrameClasses> m_Counts{};
};

// Routines run on the thread of their world; each thread keeps its own frames.
FrameCache& Frames() {
    thread_local FrameCache s_Frames;
    return s_Frames;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) { return Frames().Take(size); }

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (t_FrameCacheGone)
        ::operator delete(frame);
    else
        Frames().Give(frame, size);
}

namespace {
void SetWait(Routine::Coroutine routine, RoutineWait::Kind kind, double until) {
    RoutineWait& wait = routine.promise().wait;
    wait.kind = kind;
    wait.until = until;
    wait.frame = Time::frameCount();
    wait.condition = nullptr;
}
}  // namespace

namespace detail {
template <RoutineWait::Kind K>
void SimpleWait<K>::await_suspend(Routine::Coroutine routine) const noexcept {
    SetWait(routine, K, 0.0);
}
template struct SimpleWait<RoutineWait::Kind::NextFrame>;
template struct SimpleWait<RoutineWait::Kind::EndOfFrame>;
}  // namespace detail

void WaitSeconds::await_suspend(Routine::Coroutine routine) const noexcept {
    // Stored as a point in time, not a duration: 2.5 seconds asked for at 10.0 are over at 12.5.
    // At time scale 0 game time stands still, and so does this wait.
    SetWait(routine, RoutineWait::Kind::GameSeconds, Time::time() + seconds);
}

void WaitRealSeconds::await_suspend(Routine::Coroutine routine) const noexcept {
    SetWait(routine, RoutineWait::Kind::RealSeconds, Time::realtimeSinceStartup() + seconds);
}

void WaitUntil::await_suspend(Routine::Coroutine routine) {
    SetWait(routine, RoutineWait::Kind::Until, 0.0);
    // Moved in after SetWait, which sets the condition to null.
    routine.promise().wait.condition = std::move(condition);
}

bool Routine::ChildAwaiter::await_suspend(Coroutine parent) {
    // Set by Start or StartChild before the first step, so a routine that awaits a child must
    // itself have been started by a scheduler.
    RoutineScheduler* scheduler = parent.promise().scheduler;
    childId = scheduler->StartChild(parent, child);
    // The child may have finished during its first run: then the parent simply goes on.
    return static_cast<bool>(childId);
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
    for (auto& entry : m_Entries)
        if (entry.coroutine) entry.coroutine.destroy();
    m_Entries.clear();
}

RoutineId RoutineScheduler::Start(Component* owner, Routine routine, std::string name, bool stopsWithOwner) {
    Routine::Coroutine coroutine = routine.Release();
    if (!coroutine) return {};
    coroutine.promise().scheduler = this;
    coroutine.promise().owner = owner;
    const RoutineId id{m_NextId++};
    m_Entries.push_back(Entry{id, coroutine, owner, std::move(name), stopsWithOwner});
    // The entry is in the list before the first step, so the routine can already be found while it
    // runs. The id is returned even if that step was also the last; IsRunning then says false.
    Resume(m_Entries.size() - 1);
    return id;
}

RoutineId RoutineScheduler::StartChild(Routine::Coroutine parent, Routine::Coroutine child) {
    child.promise().scheduler = this;
    child.promise().owner = parent.promise().owner;
    const Entry* parentEntry = nullptr;
    for (const auto& entry : m_Entries)
        if (entry.coroutine == parent) parentEntry = &entry;
    // Copied out before push_back, which may move the entries and leave parentEntry dangling.
    bool stopsWithOwner = parentEntry ? parentEntry->stopsWithOwner : true;
    const RoutineId id{m_NextId++};
    m_Entries.push_back(Entry{id, child, parent.promise().owner, {}, stopsWithOwner});
    Resume(m_Entries.size() - 1);
    // A child that has already ended leaves the parent's wait untouched, and the empty id tells
    // the awaiter not to keep the parent suspended.
    if (!IsRunning(id)) return {};
    RoutineWait& wait = parent.promise().wait;
    wait.kind = RoutineWait::Kind::Child;
    wait.child = id;
    wait.frame = Time::frameCount();
    return id;
}

void RoutineScheduler::Resume(size_t index) {
    Entry& entry = m_Entries[index];
    const RoutineId id = entry.id;
    Routine::Coroutine coroutine = entry.coroutine;
    coroutine.promise().wait = {};
    // Nested starts stack up: while a child takes its first step its parent's id lies below it,
    // and a stop aimed at either is only noted.
    m_RunningStack.push_back(id);
    coroutine.resume();
    m_RunningStack.pop_back();
    // The vector may have grown while the routine ran: look the entry up again.
    Entry* after = FindEntry(id);
    if (!after) return;
    if (coroutine.done() || after->stopRequested) {
        coroutine.destroy();
        // The entry stays, with a null handle, since erasing it here would shift the entries that
        // a running pass still has to visit by index.
        after->coroutine = {};
        m_NeedsSweep = true;
    }
}

bool RoutineScheduler::Ready(const Entry& entry, uint64_t frame, double gameTime, double realTime) const {
    const RoutineWait& wait = entry.coroutine.promise().wait;
    switch (wait.kind) {
        case RoutineWait::Kind::None: return true;
        // A routine that began waiting in frame 7 is due from frame 8 on.
        case RoutineWait::Kind::NextFrame: return frame > wait.frame;
        case RoutineWait::Kind::EndOfFrame: return false;
        // A timed wait always lasts into a later frame, even when it is zero seconds long.
        case RoutineWait::Kind::GameSeconds: return frame > wait.frame && gameTime >= wait.until;
        case RoutineWait::Kind::RealSeconds: return frame > wait.frame && realTime >= wait.until;
        case RoutineWait::Kind::Until: return frame > wait.frame && wait.condition && wait.condition();
        // A stopped child counts as ended too. Children sit behind their parent in the list, so
        // when a child ends during its own turn in a pass, the parent has been checked already and
        // goes on in the next ResumeFrame.
        case RoutineWait::Kind::Child: return !IsRunning(wait.child);
    }
    return false;
}

void RoutineScheduler::ResumeFrame(uint64_t frame, double gameTime, double realTime) {
    // Routines started during this pass ran their first step already; they wait for the next frame.
    size_t count = m_Entries.size();
    for (size_t i = 0; i < count; ++i) {
        // Fetched anew each round, because a resumed routine may start others and make the vector
        // reallocate.
        Entry& entry = m_Entries[i];
        if (!entry.coroutine || entry.stopRequested) continue;
        if (Ready(entry, frame, gameTime, realTime)) Resume(i);
    }
    Sweep();
}

void RoutineScheduler::ResumeEndOfFrame() {
    size_t count = m_Entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& entry = m_Entries[i];
        if (!entry.coroutine || entry.stopRequested) continue;
        if (entry.coroutine.promise().wait.kind == RoutineWait::Kind::EndOfFrame) Resume(i);
    }
    Sweep();
}

void RoutineScheduler::RequestStop(Entry& entry) {
    if (!entry.coroutine) return;
    if (IsExecuting(entry.id)) {
        // It is executing right now: end it when it next suspends.
        entry.stopRequested = true;
        return;
    }
    // A suspended routine ends at once: destroy runs the destructors of its locals but no further
    // statement of its body. The entry itself stays, so the loops in StopAll and StopNamed can go
    // on.
    entry.coroutine.destroy();
    entry.coroutine = {};
    m_NeedsSweep = true;
}

void RoutineScheduler::Stop(RoutineId id) {
    if (Entry* entry = FindEntry(id)) RequestStop(*entry);
}

void RoutineScheduler::StopAll(Component* owner, bool destroying) {
    for (auto& entry : m_Entries)
        if (entry.owner == owner && (destroying || entry.stopsWithOwner)) RequestStop(entry);
}

void RoutineScheduler::StopNamed(Component* owner, const std::string& name) {
    for (auto& entry : m_Entries)
        if (entry.owner == owner && entry.name == name) RequestStop(entry);
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    const Entry* entry = FindEntry(id);
    return entry && entry->coroutine && !entry->stopRequested;
}

bool RoutineScheduler::IsRunningNamed(const Component* owner, const std::string& name) const {
    return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) {
        return entry.owner == owner && entry.name == name && entry.coroutine && !entry.stopRequested;
    });
}

size_t RoutineScheduler::runningCount() const {
    return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(),
                                             [](const Entry& e) { return e.coroutine && !e.stopRequested; }));
}

void RoutineScheduler::Sweep() {
    // With a routine still on the stack the sweep is put off, and the flag stays set for a later
    // pass.
    if (!m_NeedsSweep || !m_RunningStack.empty()) return;
    std::erase_if(m_Entries, [](const Entry& entry) { return !entry.coroutine; });
    m_NeedsSweep = false;
}

bool RoutineScheduler::IsExecuting(RoutineId id) const {
    return std::find(m_RunningStack.begin(), m_RunningStack.end(), id) != m_RunningStack.end();
}

RoutineScheduler::Entry* RoutineScheduler::FindEntry(RoutineId id) {
    for (auto& entry : m_Entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::FindEntry(RoutineId id) const {
    for (const auto& entry : m_Entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

}  // namespace engine
