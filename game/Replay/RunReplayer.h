#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Result.h"
#include "game/Replay/RunLog.h"

namespace game {

class CharacterInputController;
class TrackManager;

// How far a replay may go before it is given up.
struct ReplayLimits {
    uint32_t maxFrames = RunLog::k_MaxFrames;
    double maxWallSeconds = 0.0;  // 0: none
};

// What a replayed run came to.
struct ReplayOutcome {
    RunFigures figures;
    bool died = false;  // the run ended on its last life
};

// A run the autoplay bot plays to be recorded.
struct AutoplayRecording {
    uint32_t seed = 1;
    uint32_t frames = 3600;      // at most; the run ends sooner on its last life
    int secondChanceAfter = -1;  // frames after the first last life at which the run goes on once; -1: never
    int reactionFrames = 4;      // the bot's; a slow one loses its lives
    // The game stands still (time scale 0, hands off) this many frames from this run frame.
    uint32_t pauseAtFrame = 0;
    uint32_t pauseFrames = 0;
    // One frame this long before the run begins, as a game stalls after loading: the physics
    // drops the steps past its limit, and the log must still say where they fall.
    float stallBeforeRun = 0.0f;
};

// Plays a run log again headless on the run's world (the same world the game scene builds),
// at the log's fixed frame time, and reports what the run came to. It also records the runs
// the autoplay bot plays, which makes logs for tests and benchmarks.
class RunReplayer {
public:
    // Sees the world after each frame of the run (tests compare two runs frame by frame).
    using FrameObserver = std::function<void(uint32_t frame, const TrackManager&, const CharacterInputController&)>;

    // Replays the log to its last frame, or to the runner's last life when that comes first.
    // Fails on a theme or character the content does not have, and past a limit.
    static engine::Result<ReplayOutcome> Replay(const RunLog& log, const ReplayLimits& limits = {},
                                          const FrameObserver& observer = {});

    // The bot plays a fresh run, and the log of the run comes back, its figures filled.
    static engine::Result<RunLog> RecordAutoplay(const AutoplayRecording& run, const FrameObserver& observer = {});

    // The version every log written by this build names; a log of another is not replayed.
    static std::string GameVersion();
};

}  // namespace game
