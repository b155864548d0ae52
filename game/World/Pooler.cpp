#include "game/World/Pooler.h"

#include "engine/core/World.h"

namespace game {

Pooler::Pooler(engine::Template& original, int initialSize) : m_Original(original) {
    if (initialSize < 0) initialSize = 0;
    m_FreeInstances.reserve(static_cast<size_t>(initialSize));
    for (int i = 0; i < initialSize; ++i) {
        engine::GameObject& copy = m_Original.Instantiate();
        copy.SetActive(false);
        m_FreeInstances.emplace_back(&copy);
    }
}

engine::GameObject& Pooler::Get() { return Get(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)); }

engine::GameObject& Pooler::Get(const glm::vec3& pos, const glm::quat& quat) {
    engine::GameObject* obj = nullptr;
    // A stacked copy can be gone with the scene it lived in; such entries are skipped.
    while (!obj && !m_FreeInstances.empty()) {
        obj = m_FreeInstances.back().Get();
        m_FreeInstances.pop_back();
        if (obj && obj->isDestroyed()) obj = nullptr;
    }
    if (!obj) obj = &m_Original.Instantiate();
    obj->SetActive(true);
    obj->transform().SetPositionAndRotation(pos, quat);
    return *obj;
}

void Pooler::Free(engine::GameObject& obj) {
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
