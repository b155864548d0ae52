/*
 * Checks how clips derive length and sample values from their data, and which shapes of data they
 * refuse.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/audio/AudioClip.h"

using namespace engine;

TEST(AudioClip, LengthFormatAndSamplesOfEitherFormat) {
    // Six samples in two channels are three frames, and at 3 frames per second that is one second.
    auto stereo = AudioClip::FromInt16("coin", {0, 16384, -32768, 32767, 8192, -8192}, 2, 3);
    EXPECT_EQ(stereo->frames(), 3u);
    EXPECT_FLOAT_EQ(stereo->length(), 1.0f);
    EXPECT_EQ(stereo->format(), AudioClip::SampleFormat::Int16);
    EXPECT_EQ(stereo->int16Samples().size(), 6u);
    EXPECT_TRUE(stereo->floatSamples().empty());
    // Integers are scaled by 32768: 16384 reads as 0.5 and -32768 as -1.
    EXPECT_FLOAT_EQ(stereo->Sample(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(stereo->Sample(1, 0), -1.0f);
    EXPECT_FLOAT_EQ(stereo->Sample(3, 0), 0.0f) << "past the end reads silence";

    auto mono = AudioClip::FromFloat("tone", std::vector<float>(22050, 0.25f), 1, 44100);
    EXPECT_FLOAT_EQ(mono->length(), 0.5f);
    EXPECT_FLOAT_EQ(mono->Sample(100, 0), 0.25f);
}

TEST(AudioClip, RejectsDataThatIsNotWholeFrames) {
    // Three samples do not divide into two channels; the next two lines try zero channels and a
    // zero sample rate.
    EXPECT_THROW(AudioClip::FromFloat("a", {0.0f, 0.0f, 0.0f}, 2, 44100), std::invalid_argument);
    EXPECT_THROW(AudioClip::FromFloat("b", {0.0f}, 0, 44100), std::invalid_argument);
    EXPECT_THROW(AudioClip::FromInt16("c", {0}, 1, 0), std::invalid_argument);
}
