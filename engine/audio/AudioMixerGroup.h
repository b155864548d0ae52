#pragma once

#include <memory>
#include <string>

namespace engine {

// A bus of the mixer: its own attenuation in decibels, applied on top of its parent's.
// Sources route to a group; groups are shared, so a routing outlives the mixer it came from.
class AudioMixerGroup {
public:
    const std::string& name() const { return m_Name; }
    // From the top group, such as "Master/SFX/Pickups".
    std::string path() const;
    const AudioMixerGroup* parent() const { return m_Parent.get(); }

    float volumeDecibels() const { return m_Decibels; }
    // Linear gain of this group and all above it.
    float gain() const;

private:
    friend class AudioMixer;
    AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent)
        : m_Name(std::move(name)), m_Parent(std::move(parent)) {}

    std::string m_Name;
    std::shared_ptr<AudioMixerGroup> m_Parent;
    float m_Decibels = 0.0f;
};

}  // namespace engine
