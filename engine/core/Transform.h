#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

// Placement of a scene object: local position, rotation and scale relative to the parent,
// with world placement derived on demand and cached until something above changes.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_Owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return m_Owner; }

    // Local placement.
    const glm::vec3& localPosition() const { return m_LocalPosition; }
    const glm::quat& localRotation() const { return m_LocalRotation; }
    const glm::vec3& localScale() const { return m_LocalScale; }
    void SetLocalPosition(const glm::vec3& position);
    void SetLocalRotation(const glm::quat& rotation);
    void SetLocalScale(const glm::vec3& scale);
    void SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

    // World placement.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& worldPosition);
    void SetRotation(const glm::quat& worldRotation);
    void SetPositionAndRotation(const glm::vec3& worldPosition, const glm::quat& worldRotation);
    void Translate(const glm::vec3& worldOffset) { SetPosition(position() + worldOffset); }

    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const { return glm::inverse(rotation()) * world; }

    // Hierarchy (ownership lives in GameObject; these forward to it).
    Transform* parent() const;
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    size_t childCount() const;
    Transform& GetChild(size_t index) const;
    // A child by name, or a path of names separated by '/'; null when absent.
    Transform* Find(std::string_view path) const;

    // Grows whenever the world placement of this transform changes; lets physics and the
    // renderer notice moved objects without comparing matrices.
    uint64_t changeVersion() const;

    // A change feed for systems that mirror transforms (physics): while a transform is
    // watched, the first change of its world placement since the feed was last drained
    // queues its object, so the watcher visits only what moved.
    void AddChangeWatch();
    void RemoveChangeWatch();
    // Moves the queued objects into `out` (cleared first); their transforms queue again on
    // their next change.
    static void TakeChangedWatched(std::vector<GameObject*>& out);

private:
    friend class GameObject;
    void MarkWorldDirty();
    // Re-parenting, done by GameObject: the watch counts follow the subtree, and its version
    // still grows.
    void MoveWatchesTo(Transform* newParent);
    void KeepVersionGrowing(uint64_t versionBefore);

    GameObject& m_Owner;
    glm::vec3 m_LocalPosition{0.0f};
    glm::quat m_LocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_LocalScale{1.0f};
    mutable glm::mat4 m_World{1.0f};
    mutable bool m_WorldDirty = true;
    uint64_t m_ChangeVersion = 1;
    uint32_t m_WatchCount = 0;
    uint32_t m_WatchedBelow = 0;  // watches in this subtree, its own included
    bool m_ChangeQueued = false;
};

}  // namespace engine
