#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"

namespace engine {

void Transform::SetLocalPosition(const glm::vec3& position) {
    m_LocalPosition = position;
    MarkWorldDirty();
}

void Transform::SetLocalRotation(const glm::quat& rotation) {
    m_LocalRotation = glm::normalize(rotation);
    MarkWorldDirty();
}

void Transform::SetLocalScale(const glm::vec3& scale) {
    m_LocalScale = scale;
    MarkWorldDirty();
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
    m_LocalPosition = position;
    m_LocalRotation = glm::normalize(rotation);
    MarkWorldDirty();
}

const glm::mat4& Transform::localToWorldMatrix() const {
    if (m_WorldDirty) {
        glm::mat4 local = glm::translate(glm::mat4(1.0f), m_LocalPosition) * glm::mat4_cast(m_LocalRotation) *
                          glm::scale(glm::mat4(1.0f), m_LocalScale);
        Transform* up = parent();
        m_World = up ? up->localToWorldMatrix() * local : local;
        m_WorldDirty = false;
    }
    return m_World;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

glm::quat Transform::rotation() const {
    Transform* up = parent();
    return up ? up->rotation() * m_LocalRotation : m_LocalRotation;
}

glm::vec3 Transform::lossyScale() const {
    Transform* up = parent();
    return up ? up->lossyScale() * m_LocalScale : m_LocalScale;
}

void Transform::SetPosition(const glm::vec3& worldPosition) {
    Transform* up = parent();
    SetLocalPosition(up ? up->InverseTransformPoint(worldPosition) : worldPosition);
}

void Transform::SetRotation(const glm::quat& worldRotation) {
    Transform* up = parent();
    SetLocalRotation(up ? glm::inverse(up->rotation()) * worldRotation : worldRotation);
}

void Transform::SetPositionAndRotation(const glm::vec3& worldPosition, const glm::quat& worldRotation) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

Transform* Transform::parent() const {
    GameObject* up = m_Owner.parent();
    return up ? &up->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    m_Owner.SetParent(newParent ? &newParent->gameObject() : nullptr, worldPositionStays);
}

size_t Transform::childCount() const { return m_Owner.children().size(); }

Transform& Transform::GetChild(size_t index) const { return m_Owner.children().at(index)->transform(); }

Transform* Transform::Find(std::string_view path) const {
    GameObject* found = m_Owner.FindChild(path);
    return found ? &found->transform() : nullptr;
}

namespace {
// Objects whose watched transform changed since the feed was drained. Handles, because an
// object may be destroyed before the watcher looks.
std::vector<Handle<GameObject>>& ChangeFeed() {
    static std::vector<Handle<GameObject>> feed;
    return feed;
}
}  // namespace

void Transform::TakeChangedWatched(std::vector<GameObject*>& out) {
    out.clear();
    for (const auto& handle : ChangeFeed())
        if (GameObject* object = handle.Get()) {
            object->transform().m_ChangeQueued = false;
            out.push_back(object);
        }
    ChangeFeed().clear();
}

// A transform's version counts its own changes on top of its parent's, so a change reaches
// every descendant's version without visiting them.
uint64_t Transform::changeVersion() const {
    const Transform* up = parent();
    return up ? m_ChangeVersion + up->changeVersion() : m_ChangeVersion;
}

void Transform::AddChangeWatch() {
    ++m_WatchCount;
    for (Transform* t = this; t; t = t->parent()) ++t->m_WatchedBelow;
}

void Transform::RemoveChangeWatch() {
    if (m_WatchCount == 0) return;
    --m_WatchCount;
    for (Transform* t = this; t; t = t->parent()) --t->m_WatchedBelow;
}

void Transform::MoveWatchesTo(Transform* newParent) {
    // The ancestors it leaves stop counting its watches; the ones it joins start.
    if (m_WatchedBelow > 0) {
        for (Transform* t = parent(); t; t = t->parent()) t->m_WatchedBelow -= m_WatchedBelow;
        for (Transform* t = newParent; t; t = t->parent()) t->m_WatchedBelow += m_WatchedBelow;
    }
}

void Transform::KeepVersionGrowing(uint64_t versionBefore) {
    // Under a new parent the sum of versions may have shrunk: its own part makes up for it.
    const uint64_t now = changeVersion();
    if (now <= versionBefore) m_ChangeVersion += versionBefore - now + 1;
}

void Transform::MarkWorldDirty() {
    m_WorldDirty = true;
    ++m_ChangeVersion;
    if (m_WatchCount > 0 && !m_ChangeQueued) {
        m_ChangeQueued = true;
        ChangeFeed().emplace_back(&m_Owner);
    }
    // Below a transform that is dirty already everything is dirty too (a world matrix is only
    // worked out after its parent's), so such a subtree needs a visit only to queue its watches.
    for (const auto& child : m_Owner.children()) {
        Transform& below = child->transform();
        if (below.m_WorldDirty && below.m_WatchedBelow == 0) continue;
        below.MarkWorldDirty();
    }
}

}  // namespace engine
