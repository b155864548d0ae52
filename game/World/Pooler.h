#pragma once

#include <functional>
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
    using Prepare = std::function<void(engine::GameObject&)>;

    // Makes `initialSize` inactive copies of `original` and stacks them.
    Pooler(engine::Template& original, int initialSize);

    // Hands out a copy at the world origin with no rotation.
    engine::GameObject& Get();
    // Hands out a copy, active and placed: the top of the stack, or a new copy when it is empty.
    // Its scale is the one the template gives it, whatever it was when it came back.
    engine::GameObject& Get(const glm::vec3& pos, const glm::quat& quat);
    // Hands out a copy the way the template copies one under `parent`: a child of it, scaled
    // as made, then placed at `pos` and turned to `quat` in the world.
    engine::GameObject& Get(const glm::vec3& pos, const glm::quat& quat, engine::GameObject& parent);
    // Hands out a copy at the scene's root, placed, turned and scaled as the template makes it.
    engine::GameObject& GetAsMade();
    // Takes a copy back: detached from its parent, inactive, on top of the stack.
    void Free(engine::GameObject& obj);

    // Makes copies until at least `count` wait in the stack. Unlike those of the constructor,
    // they stay asleep (no component has woken) until first handed out, so that making them
    // leaves no trace in the world's physics or frame order.
    void Warm(int count, const Prepare& prepare = {});
    // Destroys the copies waiting in the stack (those handed out belong to whoever holds them).
    void DestroyFreeInstances();

    size_t freeCount() const { return m_FreeInstances.size(); }
    // Copies made so far, those waiting and those handed out.
    size_t madeCount() const { return m_Made; }
    engine::Template& original() const { return m_Original; }

private:
    engine::GameObject& MakeCopy();
    // Copies of a recipe the template no longer has are of no use: they go.
    void DropStaleCopies();
    // The top of the stack (inactive, renewed) or a new copy (active).
    engine::GameObject& Take();

    std::vector<engine::Handle<engine::GameObject>> m_FreeInstances;  // stack, top at the back
    engine::Template& m_Original;
    size_t m_Made = 0;
    uint32_t m_Version = 0;  // of the template's recipe the copies follow
    // How the template places a new copy, read from the first one made.
    glm::vec3 m_MadePosition{0.0f};
    glm::quat m_MadeRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_MadeScale{1.0f};
};

}  // namespace game
