/*
 * Drives the audio output without a device: voice states are handed over by start, update and stop
 * calls, FrameDone follows them, and Mix then fills a buffer of interleaved stereo floats. Mix
 * also moves each playing voice forward, so every expected sample depends on how many frames were
 * mixed before it. Clips with a known value at each frame let the tests read position and gain
 * straight from the output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "host/audio/SdlAudioOutput.h"

using engine::AudioClip;
using engine::VoiceState;

namespace {

// A clip of one second whose sample value is its frame's position in the clip (0..1).
std::shared_ptr<const AudioClip> Ramp(int rate) {
    std::vector<float> samples(static_cast<size_t>(rate));
    for (int i = 0; i < rate; ++i) samples[static_cast<size_t>(i)] = static_cast<float>(i) / rate;
    return AudioClip::FromFloat("Ramp", std::move(samples), 1, rate);
}

// Position, loop and paused keep their defaults; tests set them on the returned state before
// passing it on.
VoiceState Voice(engine::VoiceId id, std::shared_ptr<const AudioClip> clip, float gain = 1.0f) {
    VoiceState state;
    state.id = id;
    state.clip = std::move(clip);
    state.gain = gain;
    return state;
}

}  // namespace

TEST(SdlAudioOutputTest, MixesVoicesFromTheirPositionAtTheirGainAndHoldsPausedOnes) {
    // Output and clip both run at 1000 Hz, so one mixed frame is one clip frame and moves a voice
    // by 0.001.
    auto output = host::SdlAudioOutput::CreateForTest(1000);
    auto clip = Ramp(1000);
    VoiceState a = Voice(engine::VoiceId(1), clip, 0.5f);
    output->VoiceStarted(a);
    VoiceState b = Voice(engine::VoiceId(2), clip, 1.0f);
    b.position = 0.5;  // starts half way
    output->VoiceStarted(b);
    output->FrameDone();

    std::vector<float> out(2 * 10);
    output->Mix(out.data(), 10);
    // Frame 4: voice a at 0.004 x 0.5, voice b at 0.504 x 1; both channels alike (mono clip).
    EXPECT_NEAR(out[8], 0.004f * 0.5f + 0.504f, 1e-4f);
    EXPECT_FLOAT_EQ(out[8], out[9]);

    b.paused = true;
    output->VoiceUpdated(b);
    output->FrameDone();
    output->Mix(out.data(), 10);
    EXPECT_NEAR(out[0], 0.010f * 0.5f + 0.0f, 1e-4f) << "only a plays; b holds";
    b.paused = false;
    // The state still says position 0.5, but without the seeked flag that is not a jump. The voice
    // resumes at 0.510, and the sum is 0.010 + 0.510 = 0.520; restarting from 0.5 would give
    // 0.510.
    output->VoiceUpdated(b);
    output->FrameDone();
    output->Mix(out.data(), 1);
    EXPECT_NEAR(out[0], 0.020f * 0.5f + 0.510f, 1e-4f) << "b goes on where it stopped";

    output->VoiceStopped(a.id);
    output->FrameDone();
    output->Mix(out.data(), 10);  // a fades out within the buffer
    b.position = 0.9;
    // This flag makes the output take the position from the state instead of keeping its own.
    b.seeked = true;
    output->VoiceUpdated(b);
    output->FrameDone();
    output->Mix(out.data(), 1);
    EXPECT_NEAR(out[0], 0.9f, 1e-4f) << "a stopped, b jumped to where game code put it";
}

TEST(SdlAudioOutputTest, AStoppedVoiceFadesOutInsteadOfCuttingOffAndThenGoes) {
    auto output = host::SdlAudioOutput::CreateForTest(8000);
    // With every sample at 1, the output is the voice's gain itself, so the fade can be read off
    // directly.
    auto clip = AudioClip::FromFloat("Ones", std::vector<float>(8000, 1.0f), 1, 8000);
    VoiceState voice = Voice(engine::VoiceId(1), clip, 0.8f);
    voice.loop = true;
    output->VoiceStarted(voice);
    output->FrameDone();
    std::vector<float> out(2 * 256);
    // Brings the voice to its steady level before the stop, so the fade starts from 0.8.
    output->Mix(out.data(), 256);
    output->VoiceStopped(voice.id);
    output->FrameDone();
    output->Mix(out.data(), 256);

    // From its level down to nothing in about 5 ms (40 frames at 8 kHz), never with a step
    // larger than the fade's own.
    EXPECT_NEAR(out[0], 0.8f, 1e-6f);
    const int fade = static_cast<int>(host::SdlAudioOutput::k_StopFadeSeconds * 8000);
    // Compares neighbouring left samples, two floats apart. Over 40 frames the largest step
    // allowed is 0.8 / 40 = 0.02, plus a little for rounding.
    for (int f = 1; f < 256; ++f)
        EXPECT_LE(std::fabs(out[2 * f] - out[2 * (f - 1)]), 0.8f / fade + 1e-5f) << "frame " << f;
    EXPECT_EQ(out[2 * fade], 0.0f);
    EXPECT_EQ(out[2 * 255], 0.0f);

    // The faded voice is expected to be gone only after the FrameDone that follows the Mix in
    // which it fell silent.
    output->FrameDone();
    EXPECT_TRUE(output->voices().empty()) << "once faded, the voice and its clip are let go";
}

TEST(SdlAudioOutputTest, LoopingVoicesWrapAndOthersEndAtTheClipEnd) {
    auto output = host::SdlAudioOutput::CreateForTest(1000);
    auto clip = Ramp(1000);
    VoiceState looping = Voice(engine::VoiceId(1), clip);
    looping.loop = true;
    // From 0.998 the four frames read clip frames 998, 999, 0 and 1, so the last is 0.001. Had the
    // other voice wrapped too, the sum would be 0.002.
    looping.position = 0.998;
    output->VoiceStarted(looping);
    VoiceState once = Voice(engine::VoiceId(2), clip);
    once.position = 0.998;
    output->VoiceStarted(once);
    output->FrameDone();

    std::vector<float> out(2 * 4);
    output->Mix(out.data(), 4);
    EXPECT_NEAR(out[2 * 3], 0.001f, 1e-4f) << "frame 3: the loop is back at its start, the other is over";
    // No FrameDone has run since the Mix, so the ended voice is still listed, after the looping
    // one that was started first.
    const auto voices = output->voices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_FALSE(voices[0].finished);
    EXPECT_TRUE(voices[1].finished);
}

TEST(SdlAudioOutputTest, GainChangesRampOverOneBufferInsteadOfJumping) {
    auto output = host::SdlAudioOutput::CreateForTest(1000);
    std::vector<float> ones(1000, 1.0f);
    auto clip = AudioClip::FromFloat("Ones", std::move(ones), 1, 1000);
    VoiceState voice = Voice(engine::VoiceId(1), clip, 1.0f);
    voice.loop = true;
    output->VoiceStarted(voice);
    output->FrameDone();
    std::vector<float> out(2 * 100);
    output->Mix(out.data(), 100);
    EXPECT_FLOAT_EQ(out[0], 1.0f) << "a new voice starts at its level";
    voice.gain = 0.0f;
    output->VoiceUpdated(voice);
    output->FrameDone();
    // The gain falls from 1 to 0 across these 100 frames: 1 at frame 0, 0.5 at frame 50 and about
    // 0.01 at frame 99. The next buffer then starts at exactly 0.
    output->Mix(out.data(), 100);
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[2 * 50], 0.5f, 1e-6f);
    EXPECT_LT(out[2 * 99], 0.02f);
    output->Mix(out.data(), 100);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(SdlAudioOutputTest, TheDeviceGetsQuietSamplesAsTheyAreAndLoudOnesRoundedOffBelowFullScale) {
    using host::SdlAudioOutput;
    for (float quiet : {0.0f, 0.3f, -0.5f, 0.8f, -0.8f}) EXPECT_EQ(SdlAudioOutput::Limit(quiet), quiet);
    // Starts at the highest level passed through unchanged, so the first limited value must
    // already lie above it.
    float previous = 0.8f;
    for (float loud = 0.81f; loud < 1.8f; loud += 0.01f) {
        const float limited = SdlAudioOutput::Limit(loud);
        EXPECT_GT(limited, previous) << loud;  // louder stays louder: no flat top
        EXPECT_LT(limited, 1.0f) << loud;
        EXPECT_EQ(SdlAudioOutput::Limit(-loud), -limited);
        previous = limited;
    }
    // Equality is allowed here, because so close to full scale a float may round to 1.
    EXPECT_LE(SdlAudioOutput::Limit(50.0f), 1.0f);
    // NaN fails every ordered comparison and could slip through a plain clamp, so it has to come
    // out as silence.
    EXPECT_EQ(SdlAudioOutput::Limit(std::nanf("")), 0.0f);
}
