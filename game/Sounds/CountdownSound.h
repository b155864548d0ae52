#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

// Plays the run's countdown sound once each time its object is switched on, then switches the
// object off again when the sound is over.
class CountdownSound : public engine::Component {
public:
    static constexpr float k_StartDelay = 0.0f;  // seconds

protected:
    void OnEnable() override;
    void OnUpdate() override;

private:
    engine::Handle<engine::AudioSource> m_Source;
    float m_TimeToDisable = 0.0f;  // seconds left
};

}  // namespace game
