/*
 * Starts the object's audio source on enabling and counts the clip's length down each update, then
 * deactivates the object.
 */
#include "game/Sounds/CountdownSound.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace game {

void CountdownSound::OnEnable() {
    engine::AudioSource* source = gameObject().GetComponent<engine::AudioSource>();
    m_Source = engine::Handle<engine::AudioSource>(source);
    // With no source or clip the time left is 0, so the first update with a positive delta already
    // switches the object off.
    m_TimeToDisable = source && source->clip() ? source->clip()->length() : 0.0f;
    if (!source) return;
    if (k_StartDelay <= 0.0f) {
        source->Play();
        return;
    }
    engine::Handle<engine::AudioSource> handle = m_Source;
    Invoke("PlayCountdown", [handle] {
        if (engine::AudioSource* later = handle.Get()) later->Play();
    }, k_StartDelay);
}

void CountdownSound::OnUpdate() {
    m_TimeToDisable -= engine::Time::deltaTime();
    if (m_TimeToDisable < 0.0f) gameObject().SetActive(false);
}

}  // namespace game
