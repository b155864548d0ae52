#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A sound in memory: interleaved PCM samples, float (-1..1) or signed 16-bit. Clips are
// immutable once made and shared by every source that plays them.
class AudioClip {
public:
    enum class SampleFormat { Float32, Int16 };

    // Throws std::invalid_argument for no channels, a sample rate of 0, or a sample count
    // that is not a whole number of frames.
    static std::shared_ptr<const AudioClip> FromFloat(std::string name, std::vector<float> interleaved, int channels,
                                                      int sampleRate);
    static std::shared_ptr<const AudioClip> FromInt16(std::string name, std::vector<int16_t> interleaved, int channels,
                                                      int sampleRate);

    const std::string& name() const { return m_Name; }
    SampleFormat format() const { return m_Format; }
    int channels() const { return m_Channels; }
    int sampleRate() const { return m_SampleRate; }
    size_t frames() const { return m_Frames; }
    // Seconds at pitch 1.
    float length() const { return static_cast<float>(lengthSeconds()); }
    double lengthSeconds() const { return static_cast<double>(m_Frames) / m_SampleRate; }

    // The samples in their stored format (the other span is empty).
    std::span<const float> floatSamples() const { return m_Float; }
    std::span<const int16_t> int16Samples() const { return m_Int16; }
    // One sample as a float in -1..1, whatever the stored format.
    float Sample(size_t frame, int channel) const;

private:
    AudioClip() = default;
    // A clip of that shape with no samples yet; throws as the public makers say.
    static std::shared_ptr<AudioClip> Make(std::string name, SampleFormat format, int channels, int sampleRate,
                                           size_t sampleCount);
    void Validate(size_t sampleCount);

    std::string m_Name;
    SampleFormat m_Format = SampleFormat::Float32;
    int m_Channels = 1;
    int m_SampleRate = 44100;
    size_t m_Frames = 0;
    std::vector<float> m_Float;
    std::vector<int16_t> m_Int16;
};

}  // namespace engine
