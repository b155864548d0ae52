#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioMixerGroup.h"

namespace engine {

// The game's mixer: a tree of groups under one top group, and named decibel parameters
// ("MasterVolume", ...) each bound to one group's attenuation. Built in code by the scene:
//   auto mixer = std::make_shared<AudioMixer>();           // top group "Master"
//   mixer->AddGroup("Music", "Master");
//   mixer->AddGroup("SFX", "Master");
//   mixer->ExposeParameter("MusicVolume", "Master/Music");
class AudioMixer {
public:
    static constexpr float k_MinDecibels = -80.0f;  // silence
    static constexpr float k_MaxDecibels = 20.0f;

    // 10^(dB/20); k_MinDecibels and below give 0.
    static float DecibelsToGain(float decibels);

    explicit AudioMixer(std::string masterName = "Master");

    const std::shared_ptr<AudioMixerGroup>& master() const { return m_Groups.front(); }
    // Adds a group under the group at `parentPath` (a full path, or a name that is unique).
    // Throws std::invalid_argument for an unknown parent or a name taken under that parent.
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string name, std::string_view parentPath);
    // The group with exactly that path, or the only group with exactly that name; else null.
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view pathOrName) const;
    // The groups whose path contains `subPath`, in the order they were added: "SFX" finds
    // "Master/SFX" and "Master/SFX/Pickups". Callers wanting one bus pick the exact name.
    std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;
    const std::vector<std::shared_ptr<AudioMixerGroup>>& groups() const { return m_Groups; }

    // Binds a parameter to a group's attenuation. Throws std::invalid_argument for an
    // unknown group or a name already exposed.
    void ExposeParameter(std::string name, std::string_view groupPath);
    // Sets an exposed parameter, clamped to k_MinDecibels..k_MaxDecibels. False (and a
    // warning) for an unknown name or a value that is not a number.
    bool SetFloat(std::string_view name, float decibels);
    // The parameter's current value; false when no such parameter is exposed.
    bool GetFloat(std::string_view name, float& decibels) const;
    std::optional<float> GetFloat(std::string_view name) const;

private:
    struct Exposed {
        std::string name;
        std::shared_ptr<AudioMixerGroup> group;
    };
    const Exposed* FindExposed(std::string_view name) const;

    std::vector<std::shared_ptr<AudioMixerGroup>> m_Groups;
    std::vector<Exposed> m_Exposed;
};

}  // namespace engine
