/*
 * Holds a tree of volume groups and the named parameters that set their decibels. Groups sit in a
 * flat list in the order they were added, and the tree exists only through each group's parent
 * pointer. Paths and gains are worked out by walking up those pointers on each call, so a change
 * to a parent reaches its descendants without any update step.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/log/Log.h"

namespace engine {

std::string AudioMixerGroup::path() const { return m_Parent ? m_Parent->path() + "/" + m_Name : m_Name; }

// Gains multiply up the tree, which equals adding decibels: a group at -20 under a parent at -20
// gives 0.1 * 0.1 = 0.01. One silent ancestor silences everything below it.
float AudioMixerGroup::gain() const {
    float own = AudioMixer::DecibelsToGain(m_Decibels);
    return m_Parent ? own * m_Parent->gain() : own;
}

float AudioMixer::DecibelsToGain(float decibels) {
    // Written as a negation so that NaN also gives 0. Above the floor, 0 dB gives 1 and 20 dB
    // gives 10.
    if (!(decibels > k_MinDecibels)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

AudioMixer::AudioMixer(std::string masterName) {
    // The top group must stay first, since master() returns the front of the list.
    m_Groups.push_back(std::shared_ptr<AudioMixerGroup>(new AudioMixerGroup(std::move(masterName), nullptr)));
}

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string name, std::string_view parentPath) {
    auto parent = FindGroup(parentPath);
    if (!parent) throw std::invalid_argument("AudioMixer: no parent group '" + std::string(parentPath) + "' for '" + name + "'");
    // A slash inside a name would make paths ambiguous, because path() joins names with it.
    if (name.empty() || name.find('/') != std::string::npos)
        throw std::invalid_argument("AudioMixer: a group name must be non-empty and without '/': '" + name + "'");
    // Only siblings must differ; the same name may appear under different parents.
    for (const auto& group : m_Groups)
        if (group->parent() == parent.get() && group->name() == name)
            throw std::invalid_argument("AudioMixer: '" + parent->path() + "' already has a group '" + name + "'");
    auto group = std::shared_ptr<AudioMixerGroup>(new AudioMixerGroup(std::move(name), parent));
    m_Groups.push_back(group);
    return group;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view pathOrName) const {
    // Full paths are tried before bare names, so the top group's name always finds the top group,
    // even if a deeper group shares it.
    for (const auto& group : m_Groups)
        if (group->path() == pathOrName) return group;
    std::shared_ptr<AudioMixerGroup> byName;
    for (const auto& group : m_Groups) {
        if (group->name() != pathOrName) continue;
        if (byName) return nullptr;  // ambiguous: the caller must give the path
        byName = group;
    }
    return byName;
}

std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<std::shared_ptr<AudioMixerGroup>> found;
    // An empty string is found in every path and would otherwise match all groups.
    if (subPath.empty()) return found;
    for (const auto& group : m_Groups)
        if (group->path().find(subPath) != std::string::npos) found.push_back(group);
    return found;
}

void AudioMixer::ExposeParameter(std::string name, std::string_view groupPath) {
    auto group = FindGroup(groupPath);
    if (!group) throw std::invalid_argument("AudioMixer: no group '" + std::string(groupPath) + "' for '" + name + "'");
    if (FindExposed(name)) throw std::invalid_argument("AudioMixer: '" + name + "' is already exposed");
    m_Exposed.push_back({std::move(name), std::move(group)});
}

const AudioMixer::Exposed* AudioMixer::FindExposed(std::string_view name) const {
    for (const Exposed& exposed : m_Exposed)
        if (exposed.name == name) return &exposed;
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    const Exposed* exposed = FindExposed(name);
    if (!exposed) {
        Log::Warning("AudioMixer: no exposed parameter '" + std::string(name) + "'");
        return false;
    }
    // NaN has to be caught here, because std::clamp would let it through.
    if (std::isnan(decibels)) {
        Log::Warning("AudioMixer: '" + std::string(name) + "' was given a value that is not a number; kept as it was");
        return false;
    }
    exposed->group->m_Decibels = std::clamp(decibels, k_MinDecibels, k_MaxDecibels);
    return true;
}

// On failure the output argument is left untouched.
bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    const Exposed* exposed = FindExposed(name);
    if (!exposed) return false;
    decibels = exposed->group->m_Decibels;
    return true;
}

std::optional<float> AudioMixer::GetFloat(std::string_view name) const {
    float value = 0.0f;
    if (!GetFloat(name, value)) return std::nullopt;
    return value;
}

}  // namespace engine
