#include "host/window/FixedFrameClock.h"

#include <algorithm>

namespace host {

FixedFrameClock::FixedFrameClock(float frameSeconds, int maxFramesPerCall)
    : m_FrameSeconds(frameSeconds), m_MaxFrames(std::max(maxFramesPerCall, 1)) {}

int FixedFrameClock::Advance(double realSeconds) {
    const double frame = m_FrameSeconds;
    if (realSeconds > 0.0) m_Owed += realSeconds;
    // A stall (debugger, a slow first frame) counts as at most the frames of one call.
    m_Owed = std::min(m_Owed, frame * m_MaxFrames);
    // A microsecond short of a whole frame counts as one: sums of display times (and the
    // frame length in single precision) rarely land exactly.
    const int frames = static_cast<int>((m_Owed + 1e-6) / frame);
    m_Owed = std::max(0.0, m_Owed - frames * frame);
    return frames;
}

}  // namespace host
