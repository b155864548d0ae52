#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return m_GameObject->transform(); }

World& Component::world() const { return m_GameObject->scene().world(); }

bool Component::isActiveAndEnabled() const { return m_Live; }

void Component::SetEnabled(bool enabled) {
    if (m_Enabled == enabled) return;
    m_Enabled = enabled;
    RefreshActivation();
}

void Component::RefreshActivation() {
    if (m_DestroyRequested) return;
    bool active = m_GameObject->activeInHierarchy();
    if (!m_Created) {
        if (!active || World::Current().inAssembly()) return;
        m_Created = true;
        OnCreate();
        // OnCreate may have deactivated the object or disabled the component.
        active = m_GameObject->activeInHierarchy();
    }
    bool shouldBeLive = active && m_Enabled && !m_DestroyRequested;
    // A listed component is in its list exactly while it is live, from before its OnEnable
    // until before its OnDisable, so hooks that toggle it again keep the list right.
    if (shouldBeLive && !m_Live) {
        m_Live = true;
        World& world = World::Current();
        world.List(*this);
        if (!m_Started)
            world.QueueStart(*this);
        else
            world.Relist(*this);
        OnEnable();
    } else if (!shouldBeLive && m_Live) {
        m_Live = false;
        World::Current().Unlist(*this);
        OnDisable();
    }
    // Routines belong to the object: disabling the component alone leaves them running,
    // deactivating the object ends them.
    if (!m_GameObject->activeInHierarchy()) World::Current().routines().StopAll(this, false);
}

void Component::RunStart() {
    m_Started = true;
    OnStart();
}

RoutineId Component::StartCoroutine(Routine routine) {
    if (!m_GameObject->activeInHierarchy() || m_DestroyRequested) {
        Log::Warning("Routine not started: " + m_GameObject->name() + " is inactive");
        return {};
    }
    return World::Current().routines().Start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) { World::Current().routines().Stop(id); }

void Component::StopAllCoroutines() {
    // Delayed calls are not routines to the caller: they survive this.
    World::Current().routines().StopAll(this, false);
}

namespace {
Routine DelayedCall(std::function<void()> call, float seconds) {
    co_await WaitSeconds{seconds};
    call();
}
}  // namespace

void Component::Invoke(const std::string& name, std::function<void()> call, float seconds) {
    World::Current().routines().Start(this, DelayedCall(std::move(call), seconds), "invoke:" + name, false);
}

void Component::CancelInvoke(const std::string& name) { World::Current().routines().StopNamed(this, "invoke:" + name); }

bool Component::IsInvoking(const std::string& name) const {
    return World::Current().routines().IsRunningNamed(this, "invoke:" + name);
}

}  // namespace engine
