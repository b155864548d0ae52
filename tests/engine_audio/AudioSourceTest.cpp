/*
 * Plays sounds through whole engine frames and reads the results back from an output whose voices
 * can be inspected. A test makes sources through the fixture, steps a number of 0.125 s frames,
 * then compares what the source reports (isPlaying, time) with the voice the output holds. A
 * source has one main voice, found by its id, and one-shot voices beside it, found by their clip.
 * The clock and the listener are global, so the fixture resets them between tests.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

// Eight frames make 1 s and two make 0.25 s, so both of the fixture's clips end exactly on a
// frame.
constexpr float k_Frame = 0.125f;  // exact in binary, so positions compare exactly

// The sample count sets the length: 0.25 s at 1000 samples a second gives 250. The cast drops any
// part of a sample, so lengths should be whole milliseconds.
std::shared_ptr<const AudioClip> Clip(const char* name, float seconds) {
    constexpr int rate = 1000;
    return AudioClip::FromFloat(name, std::vector<float>(static_cast<size_t>(seconds * rate), 0.1f), 1, rate);
}

// The engine and the audio reference both depend on the world, so it is declared first: built
// before them and torn down after them.
struct AudioFixture : ::testing::Test {
    World world;
    Engine engine{world};
    AudioSystem& audio = world.System<AudioSystem>();
    std::shared_ptr<const AudioClip> music = Clip("music", 1.0f);
    std::shared_ptr<const AudioClip> coin = Clip("coin", 0.25f);

    void SetUp() override {
        Time::Reset();
        AudioListener::Reset();
    }
    // A pause or volume left on the listener would carry over into later tests in the same
    // process.
    void TearDown() override { AudioListener::Reset(); }

    // The world owns the object, so the reference is good only until that object is destroyed.
    AudioSource& Source(const char* name, std::shared_ptr<const AudioClip> clip = nullptr) {
        auto& source = world.CreateObject(name).AddComponent<AudioSource>();
        source.SetClip(std::move(clip));
        return source;
    }
    // Asks the system on each call instead of keeping a reference, since a test may replace the
    // output.
    NullAudioOutput& out() { return *audio.nullOutput(); }
    // Null when the output does not know the id, as after a second Play has replaced the voice.
    // One-shots are not found this way.
    const VoiceState* Voice(const AudioSource& source) { return out().Find(source.mainVoice()); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.Step(k_Frame);
    }
};

}  // namespace

using AudioPlayback = AudioFixture;

TEST_F(AudioPlayback, ClipsAndOneShotsEndByThemselves) {
    AudioSource& source = Source("runner", music);
    source.SetVolume(0.8f);
    source.Play();
    source.PlayOneShot(coin, 0.5f);
    ASSERT_EQ(out().voices().size(), 2u);
    auto coins = out().VoicesOf(*coin);
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_FLOAT_EQ(coins[0].gain, 0.4f) << "one-shot gain is the source volume times its scale";

    // The 0.25 s coin lasts two frames: at 0.125 after the first, gone after the second. Its end
    // leaves the main voice playing at 0.25.
    Frames(1);
    EXPECT_EQ(out().VoicesOf(*coin)[0].position, 0.125);
    Frames(1);
    EXPECT_TRUE(out().VoicesOf(*coin).empty()) << "the one-shot ended at its clip's end";
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.25f);

    // Two frames and five more give 7 × 0.125 = 0.875 s; the eighth reaches the end at 1 s, where
    // time() goes back to 0.
    Frames(5);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.875f);
    Frames(1);
    EXPECT_FALSE(source.isPlaying()) << "the clip ended at 1 s";
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_TRUE(out().voices().empty());
    EXPECT_EQ(audio.voiceCount(), 0u);
}

TEST_F(AudioPlayback, LoopingWrapsAndPlayRestarts) {
    AudioSource& source = Source("stem", music);
    source.loop = true;
    source.Play();
    Frames(9);  // 1.125 s
    EXPECT_TRUE(source.isPlaying());
    // 1.125 s less one pass of the 1 s clip leaves 0.125.
    EXPECT_EQ(source.time(), 0.125f);
    EXPECT_EQ(Voice(source)->position, 0.125);
    EXPECT_TRUE(Voice(source)->loop);

    // The old id is kept to show that Play on a playing source starts a new voice and drops the
    // old one, rather than rewinding it.
    VoiceId first = source.mainVoice();
    source.Play();
    EXPECT_NE(source.mainVoice(), first);
    EXPECT_EQ(out().Find(first), nullptr);
    EXPECT_EQ(source.time(), 0.0f);

    // The next frame moves on from the new place: 0.5 + 0.125 = 0.625.
    source.SetTime(0.5f);
    Frames(1);
    EXPECT_EQ(source.time(), 0.625f);
    EXPECT_TRUE(Voice(source)->seeked);
    Frames(1);
    EXPECT_FALSE(Voice(source)->seeked) << "the seek is reported once";

    source.SetClip(coin);
    EXPECT_FALSE(source.isPlaying()) << "a new clip stops the old one";
    EXPECT_TRUE(out().voices().empty());
}

TEST_F(AudioPlayback, RealTimeDrivesItAndOnlyPausesHoldIt) {
    AudioSource& stem = Source("stem", music);
    // Plays the same clip as the stem but ignores the listener's pause, so it shows how far the
    // stem would have come: 2 + 4 frames make 0.75 s, while the stem stays at 0.25.
    AudioSource& menu = Source("menuClick", music);
    menu.ignoreListenerPause = true;
    stem.Play();
    menu.Play();

    Time::SetTimeScale(0.0f);  // the game stands; its sound does not
    Frames(2);
    EXPECT_EQ(stem.time(), 0.25f);

    AudioListener::SetPause(true);
    stem.PlayOneShot(coin);
    Frames(4);
    EXPECT_EQ(stem.time(), 0.25f);
    EXPECT_TRUE(stem.isPlaying()) << "held by the listener, not stopped";
    EXPECT_TRUE(Voice(stem)->paused);
    ASSERT_EQ(out().VoicesOf(*coin).size(), 1u) << "a one-shot asked for during the pause waits for it";
    EXPECT_EQ(out().VoicesOf(*coin)[0].position, 0.0);
    EXPECT_EQ(menu.time(), 0.75f) << "the pause menu's own sounds go on";

    // The four held frames are not made up for: the stem goes on from 0.25 to 0.375.
    AudioListener::SetPause(false);
    Frames(1);
    EXPECT_EQ(stem.time(), 0.375f);
    EXPECT_FALSE(Voice(stem)->paused);

    // Unlike the listener's pause, the source's own pause makes isPlaying() false. Both keep the
    // position, so UnPause goes on from 0.375 to 0.5.
    stem.Pause();
    Frames(2);
    EXPECT_FALSE(stem.isPlaying());
    EXPECT_EQ(stem.time(), 0.375f);
    stem.UnPause();
    Frames(1);
    EXPECT_EQ(stem.time(), 0.5f);

    // At double pitch a 0.125 s frame covers 0.25 s of the clip: 0.5 becomes 0.75.
    stem.SetPitch(2.0f);
    Frames(1);
    EXPECT_EQ(stem.time(), 0.75f);
}

TEST_F(AudioPlayback, GainFollowsVolumeMixerGroupsAndListenerEveryFrame) {
    auto mixer = std::make_shared<AudioMixer>();
    // SFX sits under Master, so a source sent to SFX is scaled by both groups' volumes.
    mixer->AddGroup("SFX", "Master");
    mixer->ExposeParameter("MasterVolume", "Master");
    mixer->ExposeParameter("MasterSFXVolume", "SFX");
    AudioSource& source = Source("runner", music);
    source.SetOutputGroup(mixer->FindGroup("SFX"));
    source.SetVolume(0.0f);  // stems start silent and fade in
    source.Play();
    // The gain is already right before any frame has run, so a silent start lets no sound through.
    EXPECT_EQ(Voice(source)->gain, 0.0f);

    source.SetVolume(0.5f);
    // The parameters are in decibels: -6.0206 dB is a factor of about 0.5, so the gain is 0.5
    // (source) × 0.5 (SFX) × 0.5 (Master) = 0.125.
    mixer->SetFloat("MasterVolume", -6.0206f);
    mixer->SetFloat("MasterSFXVolume", -6.0206f);
    Frames(1);
    EXPECT_NEAR(Voice(source)->gain, 0.125f, 1e-4f);

    AudioListener::SetVolume(0.5f);
    Frames(1);
    EXPECT_NEAR(Voice(source)->gain, 0.0625f, 1e-4f);

    // As a plain factor -80 dB would be 0.0001 and leave a tiny gain; the exact zero expected
    // below means this level counts as full silence.
    mixer->SetFloat("MasterVolume", -80.0f);
    Frames(1);
    EXPECT_EQ(Voice(source)->gain, 0.0f);
    EXPECT_TRUE(source.isPlaying()) << "silence is a level, the clip still plays";
}

TEST_F(AudioPlayback, ASwitchedOffOrDestroyedSourceStopsItsSounds) {
    AudioSource& destroyed = Source("obstacle", music);
    AudioSource& switchedOff = Source("powerup", music);
    destroyed.loop = true;
    destroyed.Play();
    destroyed.PlayOneShot(coin);
    switchedOff.Play();
    ASSERT_EQ(out().voices().size(), 3u);

    // Destroying waits for the end of the frame, so of the three voices the destroyed source's two
    // remain and only the switched-off one's is gone.
    world.Destroy(destroyed.gameObject());
    switchedOff.gameObject().SetActive(false);
    EXPECT_EQ(out().voices().size(), 2u) << "switching off stops at once";
    // One frame is too short for either remaining sound to run out, so it is the destroy that ends
    // them.
    Frames(1);
    EXPECT_TRUE(out().voices().empty());
    EXPECT_EQ(audio.voiceCount(), 0u);

    CapturedLog capture;
    switchedOff.Play();
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "switched off"));
    EXPECT_TRUE(out().voices().empty());

    // Set while the object is inactive; switching it on again is enough to start the clip, though
    // it has been active before.
    switchedOff.playOnAwake = true;
    switchedOff.gameObject().SetActive(true);
    EXPECT_TRUE(switchedOff.isPlaying());
}

TEST_F(AudioPlayback, ANewOutputTakesOverThePlayingVoices) {
    AudioSource& source = Source("stem", music);
    source.loop = true;
    source.Play();
    Frames(2);
    auto replacement = std::make_unique<NullAudioOutput>();
    // Taken before the move, which empties the pointer but leaves the output itself where it is.
    NullAudioOutput& fresh = *replacement;
    audio.SetOutput(std::move(replacement));
    // The voice keeps its id and its position (2 × 0.125 = 0.25) in the new output, so the source
    // can still stop it there.
    ASSERT_NE(fresh.Find(source.mainVoice()), nullptr);
    EXPECT_EQ(fresh.Find(source.mainVoice())->position, 0.25);
    source.Stop();
    EXPECT_TRUE(fresh.voices().empty());
    EXPECT_EQ(fresh.stoppedCount(), 1u);
}
