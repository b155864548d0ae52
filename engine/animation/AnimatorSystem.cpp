#include "engine/animation/AnimatorSystem.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/animation/SimpleAnimation.h"
#include "engine/core/Time.h"

namespace engine {

AnimatorSystem::AnimatorSystem(World&) {}

template <class T>
void AnimatorSystem::Remove(std::vector<Handle<T>>& list, T& item, bool iterating) {
    Handle<T> handle(&item);
    auto it = std::find(list.begin(), list.end(), handle);
    if (it == list.end()) return;
    // While the frame's loop runs, leave a hole so that its indices stay valid.
    if (iterating)
        it->Reset();
    else
        list.erase(it);
}

void AnimatorSystem::Register(Animator& animator) { m_Animators.emplace_back(&animator); }
void AnimatorSystem::Unregister(Animator& animator) {
    Remove(m_Animators, animator, m_Iterating);
    m_HasHoles |= m_Iterating;
}
void AnimatorSystem::Register(SimpleAnimation& animation) { m_Simple.emplace_back(&animation); }
void AnimatorSystem::Unregister(SimpleAnimation& animation) {
    Remove(m_Simple, animation, m_Iterating);
    m_HasHoles |= m_Iterating;
}

size_t AnimatorSystem::animatorCount() const {
    return std::count_if(m_Animators.begin(), m_Animators.end(), [](const auto& h) { return h.Get() != nullptr; });
}

void AnimatorSystem::AfterUpdate() {
    const float delta = Time::frameDeltaTime();  // game time of the whole frame
    m_Iterating = true;
    // Animators enabled during the loop start next frame.
    for (size_t i = 0, count = m_Animators.size(); i < count; ++i)
        if (Animator* animator = m_Animators[i].Get(); animator && animator->isActiveAndEnabled()) animator->Advance(delta);
    for (size_t i = 0, count = m_Simple.size(); i < count; ++i)
        if (SimpleAnimation* animation = m_Simple[i].Get(); animation && animation->isActiveAndEnabled())
            animation->Advance(delta);
    m_Iterating = false;
    if (m_HasHoles) {
        // Handles of objects torn down without hooks read null too; drop them here.
        std::erase_if(m_Animators, [](const auto& h) { return h.Get() == nullptr; });
        std::erase_if(m_Simple, [](const auto& h) { return h.Get() == nullptr; });
        m_HasHoles = false;
    }
}

}  // namespace engine
