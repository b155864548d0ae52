#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

class Animator;
class SimpleAnimation;

// Advances every enabled animator (and simple clip player) once per frame, after the
// components' updates, by game time: at time scale 0 all animation stands.
class AnimatorSystem : public EngineSystem {
public:
    explicit AnimatorSystem(World& world);

    void Register(Animator& animator);
    void Unregister(Animator& animator);
    void Register(SimpleAnimation& animation);
    void Unregister(SimpleAnimation& animation);

    size_t animatorCount() const;

    void AfterUpdate() override;

private:
    template <class T>
    static void Remove(std::vector<Handle<T>>& list, T& item, bool iterating);

    std::vector<Handle<Animator>> m_Animators;
    std::vector<Handle<SimpleAnimation>> m_Simple;
    bool m_Iterating = false;
    bool m_HasHoles = false;
};

}  // namespace engine
