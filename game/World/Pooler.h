#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"

namespace game {

// A free list of reusable copies of one template. Copies are handed out active and placed,
// and come back inactive; the last one freed is the next one handed out.
class Pooler {
public:
    // Makes `initialSize` inactive copies of `original` and stacks them.
    Pooler(engine::Template& original, int initialSize);

    // Hands out a copy at the world origin with no rotation.
    engine::GameObject& Get();
    // Hands out a copy, active and placed: the top of the stack, or a new copy when it is empty.
    engine::GameObject& Get(const glm::vec3& pos, const glm::quat& quat);
    // Takes a copy back: detached from its parent, inactive, on top of the stack.
    void Free(engine::GameObject& obj);

    // Destroys the copies waiting in the stack (those handed out belong to whoever holds them).
    void DestroyFreeInstances();

    size_t freeCount() const { return m_FreeInstances.size(); }
    engine::Template& original() const { return m_Original; }

private:
    std::vector<engine::Handle<engine::GameObject>> m_FreeInstances;  // stack, top at the back
    engine::Template& m_Original;
};

}  // namespace game
