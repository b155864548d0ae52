#pragma once

namespace host {

// Turns the display's varying frame times into whole world frames of one length: each call
// adds the real time that passed and says how many frames to run now, keeping the rest for
// the next. After a stall only a few frames are caught up, so the game does not race.
class FixedFrameClock {
public:
    FixedFrameClock(float frameSeconds, int maxFramesPerCall);

    // The frames to run for `realSeconds` more of real time.
    int Advance(double realSeconds);

    float frameSeconds() const { return m_FrameSeconds; }

private:
    float m_FrameSeconds;
    int m_MaxFrames;
    double m_Owed = 0.0;  // real seconds not yet run as frames
};

}  // namespace host
