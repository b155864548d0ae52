#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class Template;

// A node of the scene: a name, a layer, an active flag, a transform, children and components.
// Children and components are owned here; everything else refers to objects by Handle.
class GameObject : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    int layer() const { return m_Layer; }
    void SetLayer(int layer);  // 0..31
    Scene& scene() const;

    Transform& transform() { return m_Transform; }
    const Transform& transform() const { return m_Transform; }

    bool activeSelf() const { return m_ActiveSelf; }
    bool activeInHierarchy() const { return m_ActiveInHierarchy; }
    void SetActive(bool active);
    bool isDestroyed() const { return m_DestroyRequested; }
    // The template whose copy this object is the root of; null for any other object.
    Template* sourceTemplate() const { return m_SourceTemplate; }
    // The version of that template's recipe it was made from (Template::version).
    uint32_t sourceTemplateVersion() const { return m_SourceTemplateVersion; }

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return m_Components; }

    // Hierarchy.
    GameObject* parent() const { return m_Parent; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return m_Children; }
    // Creates a child object.
    GameObject& CreateChild(std::string name);
    // Room for that many children, so that parenting up to them allocates nothing.
    void ReserveChildren(size_t count) { m_Children.reserve(count); }
    // Moves this object under another (or to the scene root with null).
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    // A descendant by a '/'-separated path of names; null when absent.
    GameObject* FindChild(std::string_view path) const;
    // Path from the scene root, such as "Canvas/Loadout/RunButton".
    std::string Path() const;

private:
    friend class World;
    friend class Scene;
    friend class Transform;
    friend class Template;
    GameObject(std::string name, Scene& scene, GameObject* parent);

    Component& Attach(std::unique_ptr<Component> component);
    void RefreshActiveInHierarchy();
    void MarkDestroyed();
    void ClearDestroyed();  // a destroyed tree taken back whole (World::DestroyInto)
    void SetSceneRecursive(Scene& scene);

    std::string m_Name;
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = false;
    bool m_DestroyRequested = false;
    Scene* m_Scene;
    GameObject* m_Parent;
    Template* m_SourceTemplate = nullptr;
    uint32_t m_SourceTemplateVersion = 0;
    Transform m_Transform;
    std::vector<std::unique_ptr<Component>> m_Components;
    std::vector<std::unique_ptr<GameObject>> m_Children;
};

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto component = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    T& ref = *component;
    if constexpr (ListedComponent<T>) ref.m_ListKind = ComponentListKind<typename T::ListedAs>();
    Attach(std::move(component));
    return ref;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& component : m_Components)
        if (auto* typed = dynamic_cast<T*>(component.get()); typed && !component->isDestroyed()) return typed;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_ActiveInHierarchy) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (const auto& child : m_Children)
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    auto visit = [&](const GameObject& object, auto& self) -> void {
        if (!includeInactive && !object.m_ActiveInHierarchy) return;
        for (const auto& component : object.m_Components)
            if (auto* typed = dynamic_cast<T*>(component.get()); typed && !component->isDestroyed())
                found.push_back(typed);
        for (const auto& child : object.m_Children) self(*child, self);
    };
    visit(*this, visit);
    return found;
}

template <class T>
T* Component::GetComponent() const {
    return m_GameObject->GetComponent<T>();
}

}  // namespace engine
