#pragma once

#include <chrono>

namespace host {

// Holds the loop to the application's target frame rate (the music player asks for 30).
// Vsync may already hold it to the display's rate; this only ever waits longer, never shorter.
class FrameLimiter {
public:
    // Waits until 1/framesPerSecond has passed since the last call; no wait when <= 0.
    void Wait(int framesPerSecond);

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_Next = Clock::now();
};

}  // namespace host
