#pragma once

namespace engine {

// The ear of the game: a global pause that holds every source (except those that ignore
// it) where it is, and a global volume. The run's pause and full-screen ads use the pause.
class AudioListener {
public:
    static bool pause() { return s_Paused; }
    static void SetPause(bool paused) { s_Paused = paused; }
    static float volume() { return s_Volume; }
    // Clamped to 0..1.
    static void SetVolume(float volume) { s_Volume = volume > 1.0f ? 1.0f : volume > 0.0f ? volume : 0.0f; }
    static void Reset() {
        s_Paused = false;
        s_Volume = 1.0f;
    }

private:
    static inline bool s_Paused = false;
    static inline float s_Volume = 1.0f;
};

}  // namespace engine
