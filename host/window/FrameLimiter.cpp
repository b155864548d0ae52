#include "host/window/FrameLimiter.h"

#include <thread>

namespace host {

void FrameLimiter::Wait(int framesPerSecond) {
    const auto now = Clock::now();
    if (framesPerSecond <= 0) {
        m_Next = now;
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
    m_Next += period;
    // After a stall, start counting again instead of racing to catch up.
    if (m_Next < now - period) m_Next = now;
    std::this_thread::sleep_until(m_Next);
}

}  // namespace host
