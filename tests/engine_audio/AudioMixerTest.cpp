/*
 * Checks an audio mixer's decibel conversion, its tree of groups and the named parameters that set
 * group levels. Most tests start from the same small tree, with Music and SFX under Master and
 * Pickups under SFX. A parameter changes the level of its own group, and a group's gain is the
 * product of the levels along its path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/audio/AudioMixer.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"

using namespace engine;
using namespace tarnwick_test;

TEST(AudioMixer, DecibelsToGain) {
    struct Case {
        float decibels;
        float gain;
    };
    // Gain is 10^(dB/20), so -20 gives 0.1. At -80 and below it is cut to exactly 0, although the
    // formula would still give 0.0001 there.
    const Case cases[] = {
        {0.0f, 1.0f}, {-6.0206f, 0.5f}, {-20.0f, 0.1f}, {-40.0f, 0.01f}, {6.0206f, 2.0f},
        {-79.9f, 1.0116e-4f}, {-80.0f, 0.0f}, {-200.0f, 0.0f}, {-std::numeric_limits<float>::infinity(), 0.0f},
    };
    // The tolerance scales with the gain, and the small constant keeps it above zero where silence
    // is expected.
    for (const Case& c : cases) EXPECT_NEAR(AudioMixer::DecibelsToGain(c.decibels), c.gain, c.gain * 1e-3f + 1e-9f) << c.decibels;
}

namespace {

// The game's usual layout: music and effects under the master bus.
std::shared_ptr<AudioMixer> GameMixer() {
    auto mixer = std::make_shared<AudioMixer>();
    mixer->AddGroup("Music", "Master");
    mixer->AddGroup("SFX", "Master");
    // Parents must exist before their children, so SFX is added first.
    mixer->AddGroup("Pickups", "Master/SFX");
    mixer->ExposeParameter("MasterVolume", "Master");
    mixer->ExposeParameter("MusicVolume", "Music");
    mixer->ExposeParameter("MasterSFXVolume", "SFX");
    return mixer;
}

}  // namespace

TEST(AudioMixer, ExposedParametersDriveTheirGroupsAndNestedGainsMultiply) {
    auto mixer = GameMixer();
    EXPECT_EQ(mixer->GetFloat("MasterVolume"), 0.0f) << "a fresh mixer plays at full level (0 dB)";
    EXPECT_TRUE(mixer->SetFloat("MasterVolume", -6.0206f));
    EXPECT_TRUE(mixer->SetFloat("MasterSFXVolume", -20.0f));
    auto pickups = mixer->FindGroup("Pickups");
    ASSERT_TRUE(pickups);
    EXPECT_EQ(pickups->path(), "Master/SFX/Pickups");
    // Master at about 0.5 times SFX at 0.1, with Pickups itself at full level, gives 0.05.
    EXPECT_NEAR(pickups->gain(), 0.05f, 1e-4f);
    EXPECT_NEAR(mixer->FindGroup("Music")->gain(), 0.5f, 1e-4f);

    float value = 1.0f;
    ASSERT_TRUE(mixer->GetFloat("MasterSFXVolume", value));
    EXPECT_FLOAT_EQ(value, -20.0f);

    // A slider at 0 means -80 dB: silence down the whole branch.
    mixer->SetFloat("MasterVolume", -80.0f);
    EXPECT_EQ(pickups->gain(), 0.0f);
}

TEST(AudioMixer, OutOfRangeAndUnknownValuesAreHandledWithoutCorruptingTheLevel) {
    auto mixer = GameMixer();
    CapturedLog capture;
    // Finite values outside the range are clamped and still count as a success, whereas NaN is
    // refused and the old level stays.
    EXPECT_TRUE(mixer->SetFloat("MusicVolume", -std::numeric_limits<float>::max()));
    EXPECT_EQ(mixer->GetFloat("MusicVolume"), AudioMixer::k_MinDecibels);
    EXPECT_TRUE(mixer->SetFloat("MusicVolume", 100.0f));
    EXPECT_EQ(mixer->GetFloat("MusicVolume"), AudioMixer::k_MaxDecibels);
    EXPECT_FALSE(mixer->SetFloat("MusicVolume", std::nanf("")));
    EXPECT_EQ(mixer->GetFloat("MusicVolume"), AudioMixer::k_MaxDecibels);
    EXPECT_FALSE(mixer->SetFloat("VoiceVolume", 0.0f));
    // One warning for NaN and one for the unknown name; clamping logs none.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2u);
    EXPECT_EQ(mixer->GetFloat("VoiceVolume"), std::nullopt);
}

TEST(AudioMixer, GroupLookupByNameAndPath) {
    auto mixer = GameMixer();
    mixer->AddGroup("Music", "Master/SFX");  // a second "Music", under the effects
    EXPECT_EQ(mixer->FindGroup("Music"), nullptr) << "an ambiguous name needs its path";
    EXPECT_EQ(mixer->FindGroup("Master/SFX/Music")->parent()->name(), "SFX");

    // Matching works on the path, so the group itself and both groups below it are found.
    auto matches = mixer->FindMatchingGroups("SFX");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0]->path(), "Master/SFX");
    EXPECT_EQ(matches[1]->path(), "Master/SFX/Pickups");
    EXPECT_TRUE(mixer->FindMatchingGroups("Voices").empty());

    // Refused in turn: a second sibling of the same name, an unknown parent, and a parameter name
    // already in use.
    EXPECT_THROW(mixer->AddGroup("Pickups", "Master/SFX"), std::invalid_argument);
    EXPECT_THROW(mixer->AddGroup("Ambience", "Nowhere"), std::invalid_argument);
    EXPECT_THROW(mixer->ExposeParameter("MusicVolume", "Master"), std::invalid_argument);
}
