#pragma once

#include <chrono>

#include "engine/async/MainThreadQueue.h"
#include "engine/harness/HeadlessGame.h"

namespace tarnwick_test {

// Lets the answers still on their way from the loopback server land, until none has come for
// a tenth of a second, so that no request outlives the test that made it.
inline void LetAnswersLand() {
    for (int idle = 0; idle < 5;)
        idle = engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(20)) ? 0 : idle + 1;
}

// Frames of the game until `done` holds, giving the loopback answers real time to come in;
// whether it came to hold within `maxFrames`.
template <class Done>
bool FramesUntil(engine::HeadlessGame& game, Done done, int maxFrames = 3000) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) return true;
        engine::MainThreadQueue::Instance().WaitAndRun(std::chrono::milliseconds(2));
        game.Frames(1);
    }
    return done();
}

}  // namespace tarnwick_test
