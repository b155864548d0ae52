/*
 * Builds immutable sound clips from interleaved samples and reads single samples back as floats.
 * Both public makers go through Make, which sets the shape and validates it before the samples are
 * moved in, so a bad shape throws and no clip escapes.
 */
#include "engine/audio/AudioClip.h"

#include <stdexcept>

namespace engine {

// The channel check must come first, because the count is later divided by it. With 2 channels, 8
// samples give 4 frames, while 7 leave a remainder of 1 and throw.
void AudioClip::Validate(size_t sampleCount) {
    if (m_Channels < 1) throw std::invalid_argument("AudioClip '" + m_Name + "': needs at least one channel");
    if (m_SampleRate < 1) throw std::invalid_argument("AudioClip '" + m_Name + "': the sample rate must be positive");
    if (sampleCount % static_cast<size_t>(m_Channels) != 0)
        throw std::invalid_argument("AudioClip '" + m_Name + "': " + std::to_string(sampleCount) +
                                    " samples are not a whole number of " + std::to_string(m_Channels) + "-channel frames");
    m_Frames = sampleCount / static_cast<size_t>(m_Channels);
}

std::shared_ptr<AudioClip> AudioClip::Make(std::string name, SampleFormat format, int channels, int sampleRate,
                                           size_t sampleCount) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->m_Name = std::move(name);
    clip->m_Format = format;
    clip->m_Channels = channels;
    clip->m_SampleRate = sampleRate;
    clip->Validate(sampleCount);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromFloat(std::string name, std::vector<float> interleaved, int channels,
                                                      int sampleRate) {
    // The size is read here, before the next statement empties the vector by moving it.
    auto clip = Make(std::move(name), SampleFormat::Float32, channels, sampleRate, interleaved.size());
    clip->m_Float = std::move(interleaved);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::FromInt16(std::string name, std::vector<int16_t> interleaved, int channels,
                                                      int sampleRate) {
    auto clip = Make(std::move(name), SampleFormat::Int16, channels, sampleRate, interleaved.size());
    clip->m_Int16 = std::move(interleaved);
    return clip;
}

float AudioClip::Sample(size_t frame, int channel) const {
    // Reads outside the clip give silence instead of failing.
    if (frame >= m_Frames || channel < 0 || channel >= m_Channels) return 0.0f;
    size_t index = frame * static_cast<size_t>(m_Channels) + static_cast<size_t>(channel);
    // Dividing by 32768 maps -32768 to exactly -1, and 32767 to just under 1.
    return m_Format == SampleFormat::Float32 ? m_Float[index] : static_cast<float>(m_Int16[index]) / 32768.0f;
}

}  // namespace engine
