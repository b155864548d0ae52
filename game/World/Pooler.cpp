#include "game/World/Pooler.h"

#include <algorithm>

#include "engine/core/World.h"

namespace game {

Pooler::Pooler(engine::Template& original, int initialSize) : m_Original(original), m_Version(original.version()) {
    if (initialSize < 0) initialSize = 0;
    m_FreeInstances.reserve(static_cast<size_t>(initialSize));
    for (int i = 0; i < initialSize; ++i) {
        engine::GameObject& copy = MakeCopy();
        copy.SetActive(false);
        m_FreeInstances.emplace_back(&copy);
    }
}

void Pooler::DropStaleCopies() {
    if (m_Original.version() == m_Version) return;
    DestroyFreeInstances();
    m_Version = m_Original.version();
    m_Made = 0;  // the new recipe's first copy tells how it places one
}

engine::GameObject& Pooler::MakeCopy() {
    DropStaleCopies();
    engine::GameObject& copy = m_Original.Instantiate();
    if (m_Made == 0) {
        const engine::Transform& made = copy.transform();
        m_MadePosition = made.localPosition();
        m_MadeRotation = made.localRotation();
        m_MadeScale = made.localScale();
    }
    ++m_Made;
    // Room for every copy to come back at once: freeing never allocates.
    m_FreeInstances.reserve(m_Made);
    return copy;
}

void Pooler::Warm(int count, const Prepare& prepare) {
    DropStaleCopies();
    const size_t wanted = static_cast<size_t>(std::max(count, 0));
    if (m_FreeInstances.size() >= wanted) return;
    engine::World& world = engine::World::Current();
    while (m_FreeInstances.size() < wanted) {
        // Switched off before the copy's assembly closes: its components never wake here.
        world.BeginAssembly();
        engine::GameObject& copy = MakeCopy();
        copy.SetActive(false);
        world.EndAssembly();
        if (prepare) prepare(copy);
        m_FreeInstances.emplace_back(&copy);
    }
}

engine::GameObject& Pooler::Take() {
    DropStaleCopies();
    engine::GameObject* obj = nullptr;
    // A stacked copy can be gone with the scene it lived in; such entries are skipped.
    while (!obj && !m_FreeInstances.empty()) {
        obj = m_FreeInstances.back().Get();
        m_FreeInstances.pop_back();
        if (obj && obj->isDestroyed()) obj = nullptr;
    }
    if (!obj) return MakeCopy();
    obj->scene().world().Renew(*obj);
    return *obj;
}

engine::GameObject& Pooler::Get() { return Get(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)); }

// Placed before it wakes, as a new copy is: what it does on waking sees it where it stands.
engine::GameObject& Pooler::Get(const glm::vec3& pos, const glm::quat& quat) {
    engine::GameObject& obj = Take();
    obj.transform().SetLocalScale(m_MadeScale);
    obj.transform().SetPositionAndRotation(pos, quat);
    obj.SetActive(true);
    return obj;
}

engine::GameObject& Pooler::Get(const glm::vec3& pos, const glm::quat& quat, engine::GameObject& parent) {
    engine::GameObject& obj = Take();
    obj.SetParent(&parent, false);
    obj.transform().SetLocalScale(m_MadeScale);
    obj.transform().SetLocalPositionAndRotation(m_MadePosition, m_MadeRotation);
    obj.transform().SetPositionAndRotation(pos, quat);
    obj.SetActive(true);
    return obj;
}

engine::GameObject& Pooler::GetAsMade() {
    engine::GameObject& obj = Take();
    obj.transform().SetLocalScale(m_MadeScale);
    obj.transform().SetLocalPositionAndRotation(m_MadePosition, m_MadeRotation);
    obj.SetActive(true);
    return obj;
}

void Pooler::Free(engine::GameObject& obj) {
    DropStaleCopies();
    // A copy of a recipe the template has replaced since would come back out as the old thing.
    if (obj.sourceTemplate() == &m_Original && obj.sourceTemplateVersion() != m_Version) {
        obj.scene().world().Destroy(obj);
        return;
    }
    // A copy freed twice must not be handed out twice.
    if (!obj.activeSelf() && !obj.parent()) {
        const engine::Handle<engine::GameObject> handle(&obj);
        if (std::find(m_FreeInstances.begin(), m_FreeInstances.end(), handle) != m_FreeInstances.end()) return;
    }
    obj.SetParent(nullptr);
    obj.SetActive(false);
    m_FreeInstances.emplace_back(&obj);
}

void Pooler::DestroyFreeInstances() {
    for (auto& handle : m_FreeInstances)
        if (engine::GameObject* obj = handle.Get()) obj->scene().world().Destroy(*obj);
    m_FreeInstances.clear();
}

}  // namespace game
