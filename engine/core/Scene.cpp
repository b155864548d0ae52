#include "engine/core/Scene.h"

#include <algorithm>

namespace engine {

GameObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (const auto& root : m_Roots) {
        if (root->name() != rootName || root->isDestroyed()) continue;
        if (slash == std::string_view::npos) return root.get();
        if (GameObject* found = root->FindChild(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

std::unique_ptr<GameObject> Scene::TakeRoot(GameObject& root) {
    // From the back: a pooled copy handed out again was usually the last root put down.
    auto it = std::find_if(m_Roots.rbegin(), m_Roots.rend(), [&](const auto& r) { return r.get() == &root; });
    if (it == m_Roots.rend()) return nullptr;
    std::unique_ptr<GameObject> taken = std::move(*it);
    m_Roots.erase(std::next(it).base());
    return taken;
}

}  // namespace engine
