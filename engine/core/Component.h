#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/ComponentList.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class World;

// A behaviour attached to a scene object. The engine calls the hooks below at fixed moments:
//   OnCreate     once, the first time the object is active (after scene or template assembly)
//   OnEnable     each time the component becomes active and enabled
//   OnStart      once, before its first frame update
//   OnUpdate     every frame while active and enabled
//   OnFixedUpdate every physics step (fixed 0.02 s of game time)
//   OnTriggerEnter when a trigger contact with another collider begins
//   OnDisable    each time it stops being active and enabled (also before destroy)
//   OnDestroy    once, when destroyed (at the end of the frame it was destroyed in)
//   OnApplicationPause / OnApplicationFocus / OnApplicationQuit  from the host
class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *m_GameObject; }
    Transform& transform() const;
    World& world() const;  // the world its object lives in

    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool isDestroyed() const { return m_DestroyRequested; }

    // Other components of the same object.
    template <class T>
    T* GetComponent() const;

    // Timed routines: they run while the object is active and stop when it is deactivated or
    // destroyed (disabling just this component leaves them running).
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    // Delayed calls by name; they keep running while the object is inactive and end on destroy.
    void Invoke(const std::string& name, std::function<void()> call, float seconds);
    void CancelInvoke(const std::string& name);
    bool IsInvoking(const std::string& name) const;

protected:
    Component() = default;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    // The base versions only note that the component has no such hook, so the frame loop
    // stops visiting it; overrides never call them.
    virtual void OnUpdate() { m_HasUpdate = false; }
    virtual void OnFixedUpdate() { m_HasFixedUpdate = false; }
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class World;
    friend class ComponentList;
    friend class CreationOrderList;

    // Lifecycle steps driven by GameObject and World.
    void RefreshActivation();
    void RunStart();

    GameObject* m_GameObject = nullptr;
    bool m_Enabled = true;
    bool m_Created = false;
    bool m_Started = false;
    bool m_Live = false;  // OnEnable ran and OnDisable has not
    bool m_DestroyRequested = false;
    bool m_HasUpdate = true;       // cleared by the base OnUpdate
    bool m_HasFixedUpdate = true;  // cleared by the base OnFixedUpdate
    int m_ListKind = -1;  // the list of live components it joins (World::Components); -1: none
    size_t m_ListSlot = ComponentList::k_NotListed;  // its index there while live
    uint64_t m_Sequence = 0;  // creation order within its world, given when it is attached
    uint64_t m_Turn = 0;      // its place in the frame's calls: its creation, or its last renewal
};

}  // namespace engine
