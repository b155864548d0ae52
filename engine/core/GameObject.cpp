/*
 * Builds and changes the object tree, in which a parent owns its children and a scene owns its
 * roots. Activity flows downwards: an object is active when its own flag is set and its parent is
 * active, and a change is passed to its components and then its children. Destruction is first
 * only a flag on the whole subtree, which lookups respect while the objects still exist.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(std::string name, Scene& scene, GameObject* parent)
    : m_Name(std::move(name)), m_Scene(&scene), m_Parent(parent), m_Transform(*this) {
    m_ActiveInHierarchy = parent ? parent->m_ActiveInHierarchy : true;
}

GameObject::~GameObject() {
    // Children go first, then our own components; the world was told already.
    m_Children.clear();
    m_Components.clear();
}

void GameObject::SetLayer(int layer) { m_Layer = std::clamp(layer, 0, 31); }

Scene& GameObject::scene() const { return *m_Scene; }

// Takes ownership and sets the back pointer before the world sees the component. It is in the list
// before activation, so hooks that run there can already find it through GetComponent. During
// assembly the wake is queued instead.
Component& GameObject::Attach(std::unique_ptr<Component> component) {
    component->m_GameObject = this;
    Component& ref = *component;
    m_Components.push_back(std::move(component));
    World& world = World::Current();
    world.Register(ref);
    if (world.inAssembly())
        world.QueueWake(ref);
    else
        ref.RefreshActivation();
    return ref;
}

void GameObject::SetActive(bool active) {
    if (m_ActiveSelf == active) return;
    m_ActiveSelf = active;
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    bool now = m_ActiveSelf && (!m_Parent || m_Parent->m_ActiveInHierarchy);
    // Stops where the effective state stays the same: a child switched off itself remains inactive
    // when its parent toggles, so its subtree is not walked.
    if (now == m_ActiveInHierarchy) return;
    // Stored before the hooks run, so they and the children below read the new state.
    m_ActiveInHierarchy = now;
    // Hooks may add components or children: walk by index.
    for (size_t i = 0; i < m_Components.size(); ++i) m_Components[i]->RefreshActivation();
    for (size_t i = 0; i < m_Children.size(); ++i) m_Children[i]->RefreshActiveInHierarchy();
}

GameObject& GameObject::CreateChild(std::string name) { return World::Current().CreateObject(std::move(name), this); }

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == m_Parent) return;
    // Starts at the new parent itself, so parenting an object to itself is refused too. The check
    // comes before any change, so a throw leaves the tree as it was.
    for (GameObject* up = newParent; up; up = up->m_Parent)
        if (up == this) throw std::invalid_argument("SetParent would make " + m_Name + " its own ancestor");

    // The world pose depends on the parent, so it is read before the links change.
    glm::vec3 worldPosition = m_Transform.position();
    glm::quat worldRotation = m_Transform.rotation();
    glm::vec3 worldScale = m_Transform.lossyScale();

    const uint64_t versionBefore = m_Transform.changeVersion();
    m_Transform.MoveWatchesTo(newParent ? &newParent->transform() : nullptr);
    std::unique_ptr<GameObject> self;
    if (m_Parent) {
        auto& siblings = m_Parent->m_Children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
        // Ownership moves out before the erase, which would otherwise destroy this object in the
        // middle of its own method.
        self = std::move(*it);
        siblings.erase(it);
    } else {
        self = m_Scene->TakeRoot(*this);
    }
    m_Parent = newParent;
    if (newParent) {
        // With a null parent the object becomes a root of the scene it is already in.
        if (newParent->m_Scene != m_Scene) SetSceneRecursive(*newParent->m_Scene);
        newParent->m_Children.push_back(std::move(self));
    } else {
        m_Scene->AddRoot(std::move(self));
    }

    if (worldPositionStays) {
        glm::vec3 parentScale = newParent ? newParent->transform().lossyScale() : glm::vec3(1.0f);
        // Divided per axis: a world scale of 6 under a parent scale of 2 gives a local scale of 3.
        m_Transform.m_LocalScale = worldScale / parentScale;
        m_Transform.SetPositionAndRotation(worldPosition, worldRotation);
    } else {
        // The local values stay, so the world pose now follows from the new parent.
        m_Transform.MarkWorldDirty();
    }
    m_Transform.KeepVersionGrowing(versionBefore);
    // Comes last because the hooks it may run should see the finished links and pose.
    RefreshActiveInHierarchy();
}

void GameObject::SetSceneRecursive(Scene& scene) {
    m_Scene = &scene;
    for (auto& child : m_Children) child->SetSceneRecursive(scene);
}

// Takes one name per round: "A/B" looks for A here, then for B under it. Only the first live match
// is followed, so a second sibling named A is not tried when the first has no B. An empty path
// gives this object, and inactive children count.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& child : current->m_Children)
            if (child->m_Name == part && !child->m_DestroyRequested) {
                next = child.get();
                break;
            }
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(current);
}

std::string GameObject::Path() const {
    return m_Parent ? m_Parent->Path() + "/" + m_Name : m_Name;
}

void GameObject::ClearDestroyed() {
    m_DestroyRequested = false;
    for (auto& component : m_Components) component->m_DestroyRequested = false;
    for (auto& child : m_Children) child->ClearDestroyed();
}

// Sets flags only, so nothing is freed here, but GetComponent and FindChild pass over the marked
// entries at once.
void GameObject::MarkDestroyed() {
    m_DestroyRequested = true;
    for (auto& component : m_Components) component->m_DestroyRequested = true;
    for (auto& child : m_Children) child->MarkDestroyed();
}

}  // namespace engine
