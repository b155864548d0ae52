/*
 * Carries a world's objects and components from creation through waking, starting and per-frame
 * calls to destruction. Much of the work is deferred: Destroy only marks and queues,
 * FlushDestroyed later runs the hooks and frees, and LoadScene and UnloadScene queue changes for
 * ProcessSceneChanges. A component gets its place in creation order from Register and enters the
 * per-frame lists in RunStartAndUpdate, just before it starts. Loops over these lists raise
 * m_Iterating, and FlushDestroyed compacts them only when it is zero, so that indices hold while
 * hooks add or remove components.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/log/Log.h"

namespace engine {

World* World::s_Current = nullptr;

World::World() {
    // Throws before s_Current is touched, so the world already in place stays current.
    if (s_Current) throw std::logic_error("Only one World may exist at a time");
    s_Current = this;
    // The persistent scene goes in first and is never erased, so it stays at the front of
    // m_Scenes; UnloadSceneNow relies on this. The -1 marks a scene that has no build list entry.
    m_Scenes.push_back(std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1));
    m_Persistent = m_Scenes.back().get();
    // Until a scene of the build list loads, new objects go to an untitled scene.
    m_Scenes.push_back(std::make_unique<Scene>(*this, "Untitled", -1));
    m_ActiveScene = m_Scenes.back().get();
    // The queues of a frame's destroys keep their room; start with some.
    constexpr size_t k_ExpectedDestroys = 64;
    m_DestroyQueue.reserve(k_ExpectedDestroys);
    m_Destroying.reserve(k_ExpectedDestroys);
}

World::~World() {
    // Tear down without hooks: the process (or test) is done with these objects.
    m_Routines.Clear();
    // Every scene drops its objects before any scene is freed, so an object on its way out can
    // still refer to a scene.
    for (auto& scene : m_Scenes) scene->m_Roots.clear();
    m_Scenes.clear();
    // The cache holds bare pointers into m_Systems, so it is emptied before the systems go.
    m_SystemsByKind.clear();
    m_Systems.clear();
    m_SystemsByKind.clear();  // a system going may have asked for another one
    // Last: the systems stop watching their lists as they go.
    m_ComponentLists.clear();
    s_Current = nullptr;
}

int World::NextSystemKind() {
    // Kinds are shared by the whole process, not by one world: the first type asked for gets 0,
    // the next 1. Each world uses them as indices into its own m_SystemsByKind.
    static std::atomic<int> next{0};
    return next++;
}

World& World::Current() {
    if (!s_Current) throw std::logic_error("No World exists");
    return *s_Current;
}

bool World::HasCurrent() { return s_Current != nullptr; }

// A child joins its parent's scene; a root goes to the scene being built or, outside a build, the
// active one. The parent's child list or the scene's root list becomes the owner, so the returned
// reference is good only until the object is destroyed.
GameObject& World::CreateObject(std::string name, GameObject* parent) {
    Scene& scene = parent ? parent->scene() : targetScene();
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name), scene, parent));
    GameObject& ref = *object;
    if (parent)
        parent->m_Children.push_back(std::move(object));
    else
        scene.AddRoot(std::move(object));
    return ref;
}

// Sequences and turns draw on one counter. Three new components get 1, 2 and 3 for both; renewing
// the first then gives it turn 4, while its sequence stays 1.
void World::Register(Component& component) {
    component.m_Sequence = ++m_LastSequence;
    component.m_Turn = component.m_Sequence;
    m_Components.Insert(component);
    ++m_LiveComponents;
}

void World::Unregister(Component& component) {
    m_Components.Remove(component);
    m_UpdateList.Remove(component);
    m_FixedUpdateList.Remove(component);
    // Asks the next flush outside a loop to sweep m_PendingStart too, where the handle of a freed
    // component reads null.
    m_ListsHaveHoles = true;
    --m_LiveComponents;
}

void World::ListForCalls(Component& component) {
    if (component.m_HasUpdate) m_UpdateList.Insert(component);
    if (component.m_HasFixedUpdate) m_FixedUpdateList.Insert(component);
}

// A component that has not started is left out here, because RunStartAndUpdate lists it when its
// start comes.
void World::Relist(Component& component) {
    if (component.m_Started && !component.m_DestroyRequested) ListForCalls(component);
}

void World::Destroy(GameObject& object) {
    // Whichever of Destroy and DestroyInto comes first decides what becomes of the object; a later
    // call adds no second entry.
    if (object.isDestroyed()) return;
    object.MarkDestroyed();
    m_DestroyQueue.push_back(DestroyEntry{&object, nullptr, {}});
}

// The recycler is kept as a bare pointer, and FlushDestroyed calls it only while the handle to
// `owner` still resolves to a component not marked destroyed. The recycler must therefore live at
// least as long as `owner`.
void World::DestroyInto(GameObject& object, IObjectRecycler& recycler, const Component& owner) {
    if (object.isDestroyed()) return;
    object.MarkDestroyed();
    m_DestroyQueue.push_back(DestroyEntry{&object, &recycler, const_cast<Component*>(&owner)});
}

// Gathers in tree order, which need not match the turn order; Renew sorts afterwards.
void World::CollectRenewed(GameObject& object) {
    for (const auto& component : object.components())
        if (!component->isDestroyed() && (component->m_HasUpdate || component->m_HasFixedUpdate))
            m_Renewing.push_back(component.get());
    for (const auto& child : object.children()) CollectRenewed(*child);
}

// With turns 5, 9 and 7 in the tree and the counter at 20, the sort gives 5, 7, 9 and they become
// 21, 22 and 23. The old order among them holds, and all of them now come after everything made
// before.
void World::Renew(GameObject& object) {
    m_Renewing.clear();
    CollectRenewed(object);
    std::sort(m_Renewing.begin(), m_Renewing.end(),
              [](const Component* a, const Component* b) { return a->m_Turn < b->m_Turn; });
    for (Component* component : m_Renewing) {
        if (component->m_Live) continue;  // only a tree that is out of play
        if (component->m_Started) {  // only a started one may still be in the frame's lists
            // Removal comes before the new turn is set, since these lists are ordered by turn.
            m_UpdateList.Remove(*component);
            m_FixedUpdateList.Remove(*component);
        }
        component->m_Turn = ++m_LastSequence;
        // RunStartAndUpdate skips started components, so this must be cleared for the component to
        // be listed and started again.
        component->m_Started = false;
    }
    m_ListsHaveHoles = true;
}

void World::Destroy(Component& component) {
    if (component.isDestroyed()) return;
    // The component stays in its lists until the flush, but CallEach passes over it from now on.
    component.m_DestroyRequested = true;
    m_ComponentDestroyQueue.emplace_back(&component);
}

void World::DontDestroyOnLoad(GameObject& object) {
    if (object.parent()) {
        Log::Warning("DontDestroyOnLoad only keeps root objects: " + object.Path());
        return;
    }
    if (&object.scene() == m_Persistent) return;
    // Must come before SetSceneRecursive: after that, object.scene() is the persistent scene,
    // which does not hold this root yet. The local pointer owns the object in between.
    auto root = object.scene().TakeRoot(object);
    object.SetSceneRecursive(*m_Persistent);
    m_Persistent->AddRoot(std::move(root));
}

// A '/' anywhere makes the argument a path, which each scene resolves itself. Scenes are tried in
// list order, the persistent one first, and an inactive path match only moves the search on to the
// next scene.
GameObject* World::Find(std::string_view nameOrPath) const {
    bool isPath = nameOrPath.find('/') != std::string_view::npos;
    for (const auto& scene : m_Scenes) {
        if (isPath) {
            GameObject* found = scene->Find(nameOrPath);
            if (found && found->activeInHierarchy()) return found;
            continue;
        }
        // Depth-first search for the first active object of that name.
        std::vector<GameObject*> stack;
        // Pushed in reverse so that the first root is popped first: roots A, B go in as B, A, and
        // A with its whole subtree is searched before B.
        for (auto it = scene->roots().rbegin(); it != scene->roots().rend(); ++it) stack.push_back(it->get());
        while (!stack.empty()) {
            GameObject* object = stack.back();
            stack.pop_back();
            // Skipping here also skips the children, as nothing below an inactive object is active
            // in the hierarchy.
            if (!object->activeInHierarchy() || object->isDestroyed()) continue;
            if (object->name() == nameOrPath) return object;
            for (auto it = object->children().rbegin(); it != object->children().rend(); ++it)
                stack.push_back(it->get());
        }
    }
    return nullptr;
}

void World::BeginAssembly() { ++m_AssemblyDepth; }

// Assemblies nest, and only the outermost close wakes anything: from depth 2 the first call
// returns at 1, the second reaches 0 and wakes the queue. A call with none open does nothing.
void World::EndAssembly() {
    if (m_AssemblyDepth == 0) return;
    if (--m_AssemblyDepth > 0) return;
    // Wake in creation order; waking may add more components, which wake at once.
    std::vector<Handle<Component>> pending;
    // Swapped out so that a wake queued by a hook cannot grow the vector being walked. A component
    // freed by an earlier hook reads null and is passed over.
    pending.swap(m_PendingWake);
    for (auto& handle : pending)
        if (Component* component = handle.Get()) component->RefreshActivation();
}

// ---- Frame phases ----

void World::RunSystemsBeginFrame() {
    // By index, with the size read anew each round, because a hook may create a system through
    // System<T>() and so reallocate m_Systems. The new system is then reached in the same pass.
    for (size_t i = 0; i < m_Systems.size(); ++i) m_Systems[i]->BeginFrame();
}

// Shared by the update and fixed-update passes. The lambda's result tells the list whether the
// component stays: true keeps it, false drops it.
void World::CallEach(CreationOrderList& list, void (Component::*call)(), bool Component::*stillWanted) {
    // A component whose base method ran (it does not override it) leaves for good; one that
    // is not live leaves until it is live again. Components started during the pass join
    // the next one.
    list.ForEach([&](Component& component) {
        if (component.m_DestroyRequested) return true;  // it leaves when it is destroyed
        if (!component.m_Live) return false;
        (component.*call)();
        // Read after the call, since the call itself may clear the flag.
        return component.*stillWanted;
    });
}

void World::RunFixedUpdate() {
    // A count, not a flag: a hook may start a broadcast inside this pass, and compaction has to
    // wait for the outermost loop.
    ++m_Iterating;
    CallEach(m_FixedUpdateList, &Component::OnFixedUpdate, &Component::m_HasFixedUpdate);
    --m_Iterating;
    for (size_t i = 0; i < m_Systems.size(); ++i) m_Systems[i]->FixedStep();
}

void World::RunStartAndUpdate() {
    // Components added during this pass wait for the next frame; the list is only
    // compacted outside these loops, so indices stay valid.
    ++m_Iterating;
    std::vector<Handle<Component>> starting;
    starting.swap(m_PendingStart);
    for (const auto& handle : starting) {
        Component* component = handle.Get();
        // An entry that died, went out of play or already started since it was queued is dropped,
        // not kept for a later frame.
        if (component && component->m_Live && !component->m_Started) {
            ListForCalls(*component);
            component->RunStart();
        }
    }
    // Anything queued while those started waits for the next frame; keep the buffer.
    if (m_PendingStart.empty()) {
        starting.clear();
        m_PendingStart.swap(starting);
    }
    // Every start of this batch has run by now, so an OnUpdate can count on what they set up.
    CallEach(m_UpdateList, &Component::OnUpdate, &Component::m_HasUpdate);
    --m_Iterating;
    for (size_t i = 0; i < m_Systems.size(); ++i) m_Systems[i]->AfterUpdate();
}

void World::RunRoutines() {
    m_Routines.ResumeFrame(Time::frameCount(), Time::time(), Time::realtimeSinceStartup());
}

void World::RunEndOfFrame() {
    m_Routines.ResumeEndOfFrame();
    for (size_t i = 0; i < m_Systems.size(); ++i) m_Systems[i]->EndOfFrame();
}

// Only runs hooks and unregisters; nothing is freed, so each hook still finds the whole tree in
// memory. DestroyNow frees it afterwards.
void World::RetireTree(GameObject& object) {
    // Hooks first (children before parents), then the world forgets the components.
    for (auto& child : object.m_Children) RetireTree(*child);
    for (auto& component : object.m_Components) {
        component->m_DestroyRequested = true;
        if (component->m_Live) {
            // Cleared and unlisted before OnDisable, so the hook already sees the component gone
            // from its type's live list.
            component->m_Live = false;
            Unlist(*component);
            component->OnDisable();
        }
        m_Routines.StopAll(component.get(), true);
        if (component->m_Created) component->OnDestroy();
        Unregister(*component);
    }
}

void World::DestroyNow(GameObject& object) {
    // Scene teardown comes here without a prior Destroy, so the mark is set in this place as well.
    object.MarkDestroyed();
    RetireTree(object);
    if (GameObject* parent = object.m_Parent) {
        auto& siblings = parent->m_Children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &object; });
        // The parent owns the object, so erasing it frees the whole subtree; `object` must not be
        // used after this.
        if (it != siblings.end()) siblings.erase(it);
    } else {
        auto owned = object.scene().TakeRoot(object);  // freed here
    }
}

// Takes one component through the same steps as RetireTree, then erases it from its owner, which
// frees it.
void World::DestroyComponentNow(Component& component) {
    // Fetched up front, since the component is the thing about to be freed.
    GameObject& owner = component.gameObject();
    if (component.m_Live) {
        component.m_Live = false;
        Unlist(component);
        component.OnDisable();
    }
    m_Routines.StopAll(&component, true);
    if (component.m_Created) component.OnDestroy();
    Unregister(component);
    auto& list = owner.m_Components;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
    if (it != list.end()) list.erase(it);
}

// Works in rounds, single components before objects. If the OnDestroy of A destroys B, B lands in
// the emptied queue and goes in the next round of the same flush.
void World::FlushDestroyed() {
    // OnDestroy hooks may destroy more: keep going until nothing is queued.
    while (!m_DestroyQueue.empty() || !m_ComponentDestroyQueue.empty()) {
        m_DestroyingComponents.swap(m_ComponentDestroyQueue);
        for (auto& handle : m_DestroyingComponents)
            if (Component* component = handle.Get()) DestroyComponentNow(*component);
        m_DestroyingComponents.clear();
        m_Destroying.swap(m_DestroyQueue);
        for (auto& entry : m_Destroying) {
            GameObject* object = entry.object.Get();
            // An ancestor earlier in the batch may have taken this object with it.
            if (!object) continue;
            // Without a recycler, or once its owner is gone or marked destroyed, the object is
            // destroyed for good.
            if (entry.recycler && entry.recyclerOwner && !entry.recyclerOwner->isDestroyed()) {
                object->ClearDestroyed();
                entry.recycler->Recycle(*object);
            } else {
                DestroyNow(*object);
            }
        }
        m_Destroying.clear();
    }
    // A flush can run inside a component loop, when a hook calls LoadSceneNow. Compacting would
    // shift the indices of that loop, so it is left to a later flush.
    if (m_Iterating == 0) {
        m_Components.Compact();
        m_UpdateList.Compact();
        m_FixedUpdateList.Compact();
        if (m_ListsHaveHoles) {
            std::erase_if(m_PendingStart, [](const Handle<Component>& handle) { return !handle; });
            m_ListsHaveHoles = false;
        }
    }
}

// ---- Live components of a type ----

ComponentList& World::ListOf(int kind) {
    // Grows once per listed type; the lists never move, so views of them stay valid.
    if (static_cast<size_t>(kind) >= m_ComponentLists.size()) m_ComponentLists.resize(static_cast<size_t>(kind) + 1);
    // With no lists yet, kind 3 makes four slots, but only the one asked for gets a list; the
    // others stay null.
    auto& list = m_ComponentLists[static_cast<size_t>(kind)];
    if (!list) list = std::make_unique<ComponentList>();
    return *list;
}

// Never creates a list: null means that no component of this kind was listed and no watcher set so
// far.
const std::vector<Component*>* World::FindList(int kind) const {
    if (static_cast<size_t>(kind) >= m_ComponentLists.size() || !m_ComponentLists[static_cast<size_t>(kind)])
        return nullptr;
    return &m_ComponentLists[static_cast<size_t>(kind)]->items();
}

void World::List(Component& component) {
    // A negative kind marks a type that keeps no live list.
    if (component.m_ListKind >= 0) ListOf(component.m_ListKind).Add(component);
}

void World::Unlist(Component& component) {
    if (component.m_ListKind >= 0) ListOf(component.m_ListKind).Remove(component);
}

// ---- Scenes ----

void World::SetBuildList(std::vector<SceneRecipe> recipes) { m_BuildList = std::move(recipes); }

// With duplicate names the first recipe wins; -1 means none matched.
int World::FindBuildIndex(std::string_view name) const {
    for (size_t i = 0; i < m_BuildList.size(); ++i)
        if (m_BuildList[i].name == name) return static_cast<int>(i);
    return -1;
}

void World::LoadScene(std::string_view name, LoadSceneMode mode) {
    // The index is looked up now, but the name travels along: if it is unknown,
    // ProcessSceneChanges tries the name again and the error is logged then.
    m_SceneChanges.push_back({SceneChange::Kind::Load, FindBuildIndex(name), std::string(name), mode});
}

void World::LoadScene(int buildIndex, LoadSceneMode mode) {
    m_SceneChanges.push_back({SceneChange::Kind::Load, buildIndex, {}, mode});
}

void World::UnloadScene(std::string_view name) {
    // An unload reads only the name; the index and mode just fill the fields.
    m_SceneChanges.push_back({SceneChange::Kind::Unload, -1, std::string(name), LoadSceneMode::Additive});
}

void World::ReloadActiveScene() {
    // Goes by name, so an active scene that is not in the build list stays, and an error is logged
    // later.
    LoadScene(m_ActiveScene->name(), LoadSceneMode::Single);
}

void World::ProcessSceneChanges() {
    std::vector<SceneChange> changes;
    // Changes requested while these are carried out wait for the next call, so a scene that loads
    // another from its hooks cannot loop here.
    changes.swap(m_SceneChanges);
    for (const auto& change : changes) {
        if (change.kind == SceneChange::Kind::Unload)
            UnloadSceneNow(change.name);
        else if (change.buildIndex >= 0)
            LoadSceneNow(change.buildIndex, change.mode);
        else
            LoadSceneNow(change.name, change.mode);
    }
}

bool World::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    int index = FindBuildIndex(name);
    if (index < 0) {
        Log::Error("Scene '" + std::string(name) + "' is not in the build list");
        return false;
    }
    return LoadSceneNow(index, mode);
}

bool World::LoadSceneNow(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(m_BuildList.size())) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build list");
        return false;
    }
    return BuildScene(m_BuildList[buildIndex], buildIndex, mode);
}

bool World::BuildScene(const SceneRecipe& recipe, int buildIndex, LoadSceneMode mode) {
    // Objects still waiting for their end-of-frame destroy go now, before the new scene.
    FlushDestroyed();
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> old;
        for (auto& scene : m_Scenes)
            if (scene.get() != m_Persistent) old.push_back(scene.get());
        // Runs until no root is left, which also catches roots that hooks add to the scene
        // meanwhile.
        for (Scene* scene : old) {
            while (!scene->roots().empty()) DestroyNow(*scene->roots().back());
        }
        std::erase_if(m_Scenes, [&](const auto& s) { return s.get() != m_Persistent; });
        FlushDestroyed();
    }
    m_Scenes.push_back(std::make_unique<Scene>(*this, recipe.name, buildIndex));
    Scene& scene = *m_Scenes.back();
    if (mode == LoadSceneMode::Single) m_ActiveScene = &scene;

    // Saved because builds can nest: a recipe may itself load a scene.
    Scene* previousTarget = m_TargetScene;
    m_TargetScene = &scene;
    BeginAssembly();
    // A recipe that throws a standard exception is logged, and what it made so far stays in the
    // scene and wakes like the rest.
    try {
        recipe.build(scene);
    } catch (const std::exception& e) {
        Log::Error("Building scene '" + recipe.name + "' failed: " + e.what());
    }
    // Restored before waking, so roots that the hooks create go to the active scene or an outer
    // build's scene, not automatically to this one.
    m_TargetScene = previousTarget;
    EndAssembly();
    return true;
}

bool World::UnloadSceneNow(std::string_view name) {
    Scene* scene = FindScene(name);
    if (!scene || scene == m_Persistent) {
        Log::Warning("Cannot unload scene '" + std::string(name) + "': it is not loaded");
        return false;
    }
    while (!scene->roots().empty()) DestroyNow(*scene->roots().back());
    // Runs while the scene still exists, as the remaining hooks may refer to it.
    FlushDestroyed();
    bool wasActive = scene == m_ActiveScene;
    std::erase_if(m_Scenes, [&](const auto& s) { return s.get() == scene; });
    if (wasActive) {
        // The newest remaining scene becomes active; an empty one stands in when none is left.
        if (m_Scenes.size() > 1) {
            // More than one scene means another besides the persistent one at the front, so the
            // last can never be the persistent scene.
            m_ActiveScene = m_Scenes.back().get();
        } else {
            m_Scenes.push_back(std::make_unique<Scene>(*this, "Untitled", -1));
            m_ActiveScene = m_Scenes.back().get();
        }
    }
    return true;
}

// Covers the persistent scene too. When a recipe was added twice, the earlier copy is found.
Scene* World::FindScene(std::string_view name) const {
    for (const auto& scene : m_Scenes)
        if (scene->name() == name) return scene.get();
    return nullptr;
}

std::vector<Scene*> World::loadedScenes() const {
    std::vector<Scene*> scenes;
    for (const auto& scene : m_Scenes)
        if (scene.get() != m_Persistent) scenes.push_back(scene.get());
    return scenes;
}

// ---- Host events ----

template <class Call>
void World::ForEachLive(Call call) {
    ++m_Iterating;
    // Reads the size each round and skips null slots, so hooks may add or unregister components
    // during the broadcast.
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (Component* component = m_Components.at(i); component && component->m_Live) call(*component);
    --m_Iterating;
}

void World::BroadcastApplicationPause(bool paused) {
    ForEachLive([&](Component& c) { c.OnApplicationPause(paused); });
}

void World::BroadcastApplicationFocus(bool focused) {
    ForEachLive([&](Component& c) { c.OnApplicationFocus(focused); });
}

void World::BroadcastApplicationQuit() {
    ForEachLive([&](Component& c) { c.OnApplicationQuit(); });
}

void World::SendTriggerEnter(GameObject& object, Collider& other) {
    auto& components = object.m_Components;
    // By index, because a hook may add a component to this object and reallocate the vector.
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i]->isActiveAndEnabled()) components[i]->OnTriggerEnter(other);
}

}  // namespace engine
