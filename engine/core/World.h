#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/base/Id.h"
#include "engine/core/ComponentList.h"
#include "engine/core/CreationOrderList.h"
#include "engine/core/GameObject.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"

namespace engine {

class Collider;

// Something the frame loop drives besides components: physics, animation, audio.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}    // once per frame, before anything else (input edges)
    virtual void FixedStep() {}     // once per physics step, after the components' fixed updates
    virtual void AfterUpdate() {}   // once per frame, after the components' updates
    virtual void EndOfFrame() {}    // once per frame, before destroyed objects go
};

// How a scene of the build list is put together: create objects, attach components, set
// their fields and wire references. Components wake (OnCreate, OnEnable) only when the
// whole scene stands, so configuration set here is in place when they do.
struct SceneRecipe {
    std::string name;
    std::function<void(Scene&)> build;
};

enum class LoadSceneMode { Single, Additive };

using WorldId = Id<struct WorldTag>;

// Takes objects back instead of letting them be destroyed: a pool of reusable copies.
class IObjectRecycler {
public:
    virtual ~IObjectRecycler() = default;
    // At the end of the frame, in the object's turn among the destroyed ones: the object is
    // whole again (no longer destroyed, still active and where it was) and the recycler's.
    virtual void Recycle(GameObject& object) = 0;
};

// Everything that lives in the scenes: objects, the scene list, the lifecycle of
// components, destroys and scene changes. One World is current at a time.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    static bool HasCurrent();
    // Never the same for two worlds of one process, unlike the address, which a later world
    // may reuse; a cache of things a world owns keys on this.
    WorldId id() const { return m_Id; }

    // Objects.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Deferred to the end of the frame.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Like Destroy: from now on the object reads as destroyed, and it leaves at the end of the
    // frame in its turn among the destroyed objects, but into `recycler` (while `owner`, the
    // component that keeps it, lives) instead of away. Whatever watches the world sees what
    // it saw of a destroy, at the same moments.
    void DestroyInto(GameObject& object, IObjectRecycler& recycler, const Component& owner);
    // Gives the components of an inactive tree with per-frame calls new turns in the frame's
    // calls, in their old order, and lets them start again: a reused copy takes its turn after
    // everything made before it, from the frame after it comes back, as a new copy does (its
    // creation order, which lookups follow, stays).
    void Renew(GameObject& object);
    // Keeps an object (a root) across single scene loads.
    void DontDestroyOnLoad(GameObject& object);
    // The first active object with that name or path, in any loaded scene.
    GameObject* Find(std::string_view nameOrPath) const;
    // Components of a type on active objects (all objects with includeInactive), in creation
    // order; for a listed type without includeInactive, its live ones from its list instead.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // Assembly: while open, new components do not wake; closing wakes them in order.
    void BeginAssembly();
    void EndAssembly();
    bool inAssembly() const { return m_AssemblyDepth > 0; }

    // Scenes.
    void SetBuildList(std::vector<SceneRecipe> recipes);
    const std::vector<SceneRecipe>& buildList() const { return m_BuildList; }
    // Deferred to the end of the frame, the way a scene change completes between frames.
    void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    void UnloadScene(std::string_view name);
    void ReloadActiveScene();
    // Immediate forms, for start-up and tests. Unknown names log an error and return false.
    bool LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    bool LoadSceneNow(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    bool UnloadSceneNow(std::string_view name);

    Scene& activeScene() const { return *m_ActiveScene; }
    Scene& persistentScene() const { return *m_Persistent; }
    Scene* FindScene(std::string_view name) const;
    std::vector<Scene*> loadedScenes() const;

    RoutineScheduler& routines() { return m_Routines; }

    // Systems, created on first use by their own libraries.
    template <class T>
    T& System();
    template <class T>
    T* FindSystem() const;

    // The frame loop's phases, in order (called by Engine).
    void RunSystemsBeginFrame();
    void RunFixedUpdate();
    void RunStartAndUpdate();
    void RunRoutines();
    void RunEndOfFrame();
    void FlushDestroyed();
    void ProcessSceneChanges();

    // Host events.
    void BroadcastApplicationPause(bool paused);
    void BroadcastApplicationFocus(bool focused);
    void BroadcastApplicationQuit();
    // Physics reports a trigger contact to every live component of the object.
    static void SendTriggerEnter(GameObject& object, Collider& other);

    size_t componentCount() const { return m_LiveComponents; }

    // Live components of a type: those active and enabled, of a type that declares
    // `using ListedAs = T;` (its subclasses join its list), in no particular order. The lists
    // follow enable, disable, deactivation and destroy as they happen.
    template <ListedComponent T>
    ComponentView<T> Components() const;
    // Lets a system follow the joins and leaves of T's list (one watcher a list; null stops).
    template <ListedComponent T>
    void WatchComponents(IComponentListWatcher* watcher);

private:
    ComponentList& ListOf(int kind);
    const std::vector<Component*>* FindList(int kind) const;
    void List(Component& component);
    void Unlist(Component& component);
    std::vector<std::unique_ptr<ComponentList>> m_ComponentLists;  // by kind

    friend class GameObject;
    friend class Component;

    // Calls `call` on each live component of `list`, dropping those whose `stillWanted` it
    // cleared and those no longer live (they come back when they are live again).
    void CallEach(CreationOrderList& list, void (Component::*call)(), bool Component::*stillWanted);

    void Register(Component& component);
    void Unregister(Component& component);
    // A started component that is live again rejoins the frame's calls it still wants.
    void Relist(Component& component);
    void ListForCalls(Component& component);
    void QueueWake(Component& component) { m_PendingWake.emplace_back(&component); }
    void QueueStart(Component& component) { m_PendingStart.emplace_back(&component); }
    void DestroyNow(GameObject& object);
    void CollectRenewed(GameObject& object);
    void DestroyComponentNow(Component& component);
    void RetireTree(GameObject& object);
    Scene& targetScene() const { return m_TargetScene ? *m_TargetScene : *m_ActiveScene; }
    bool BuildScene(const SceneRecipe& recipe, int buildIndex, LoadSceneMode mode);
    int FindBuildIndex(std::string_view name) const;
    template <class T, class Visit>
    void VisitComponents(bool includeInactive, Visit visit) const;
    template <class Call>
    void ForEachLive(Call call);

    static World* s_Current;
    static inline uint64_t s_LastId = 0;

    WorldId m_Id{++s_LastId};

    std::vector<std::unique_ptr<Scene>> m_Scenes;
    Scene* m_Persistent = nullptr;
    Scene* m_ActiveScene = nullptr;
    Scene* m_TargetScene = nullptr;  // where new objects go while a scene is being built
    std::vector<SceneRecipe> m_BuildList;

    // Components in creation order: all of them, and the live, started ones with a per-frame
    // or a physics-step hook (so the passes never walk the pooled, inactive or finished
    // ones). A component leaves them when it is destroyed.
    CreationOrderList m_Components;
    CreationOrderList m_UpdateList{CreationOrderList::Order::Turn};
    CreationOrderList m_FixedUpdateList{CreationOrderList::Order::Turn};
    uint64_t m_LastSequence = 0;
    // Waiting for their OnStart; entries of destroyed components read null.
    std::vector<Handle<Component>> m_PendingStart;
    size_t m_LiveComponents = 0;
    bool m_ListsHaveHoles = false;
    int m_Iterating = 0;  // component loops in progress; compaction waits for them
    std::vector<Handle<Component>> m_PendingWake;
    int m_AssemblyDepth = 0;

    struct DestroyEntry {
        Handle<GameObject> object;
        IObjectRecycler* recycler = nullptr;  // none: destroyed
        Handle<Component> recyclerOwner;
    };
    std::vector<DestroyEntry> m_DestroyQueue;
    std::vector<Handle<Component>> m_ComponentDestroyQueue;
    // The flush works through these, so that the queues keep their room frame after frame.
    std::vector<DestroyEntry> m_Destroying;
    std::vector<Handle<Component>> m_DestroyingComponents;
    std::vector<Component*> m_Renewing;

    struct SceneChange {
        enum class Kind { Load, Unload } kind;
        int buildIndex;
        std::string name;
        LoadSceneMode mode;
    };
    std::vector<SceneChange> m_SceneChanges;

    RoutineScheduler m_Routines;
    std::vector<std::unique_ptr<EngineSystem>> m_Systems;
    mutable std::vector<void*> m_SystemsByKind;  // FindSystem's answers, by SystemKind<T>()

    static int NextSystemKind();
    template <class T>
    static int SystemKind() {
        static const int kind = NextSystemKind();
        return kind;
    }
};

template <class T>
T& World::System() {
    if (T* existing = FindSystem<T>()) return *existing;
    auto system = std::make_unique<T>(*this);
    T& ref = *system;
    m_Systems.push_back(std::move(system));
    return ref;
}

template <class T>
T* World::FindSystem() const {
    // Asked for many times a frame (input, physics, templates): the first answer is kept.
    const size_t kind = static_cast<size_t>(SystemKind<T>());
    if (kind < m_SystemsByKind.size() && m_SystemsByKind[kind]) return static_cast<T*>(m_SystemsByKind[kind]);
    for (const auto& system : m_Systems)
        if (auto* typed = dynamic_cast<T*>(system.get())) {
            if (kind >= m_SystemsByKind.size()) m_SystemsByKind.resize(kind + 1, nullptr);
            m_SystemsByKind[kind] = typed;
            return typed;
        }
    return nullptr;
}

template <ListedComponent T>
ComponentView<T> World::Components() const {
    static_assert(std::is_same_v<typename T::ListedAs, T>, "Components<T>() needs the type that is listed");
    return ComponentView<T>(FindList(ComponentListKind<T>()));
}

template <ListedComponent T>
void World::WatchComponents(IComponentListWatcher* watcher) {
    ListOf(ComponentListKind<T>()).SetWatcher(watcher);
}

template <class T, class Visit>
void World::VisitComponents(bool includeInactive, Visit visit) const {
    // The live ones of a listed type are at hand without walking every component.
    if constexpr (ListedComponent<T>) {
        if constexpr (std::is_same_v<typename T::ListedAs, T>) {
            if (!includeInactive) {
                for (T* component : Components<T>())
                    if (!component->isDestroyed() && !visit(*component)) return;
                return;
            }
        }
    }
    for (size_t i = 0; i < m_Components.size(); ++i) {
        Component* component = m_Components.at(i);
        if (!component || component->isDestroyed()) continue;
        if (!includeInactive && !component->gameObject().activeInHierarchy()) continue;
        if (auto* typed = dynamic_cast<T*>(component)) {
            if (!visit(*typed)) return;
        }
    }
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    T* found = nullptr;
    VisitComponents<T>(includeInactive, [&](T& component) {
        found = &component;
        return false;
    });
    return found;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> found;
    VisitComponents<T>(includeInactive, [&](T& component) {
        found.push_back(&component);
        return true;
    });
    return found;
}

}  // namespace engine
