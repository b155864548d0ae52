#pragma once

#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace host {
class Host;
}

namespace bench {

class GlFloor;

// Times whole frames of the game (engine step, scene, UI, present, and waiting for the GPU to
// finish) over simulated time, and as many frames of the floor of the same GL, in alternating
// blocks: a machine whose speed drifts during the run then slows both alike, and the ratio of
// the two medians holds where either time alone swings.
class RenderBench {
public:
    struct Result {
        int frames = 0;
        double framesPerSecond = 0.0;
        double medianMs = 0.0;
        double p99Ms = 0.0;
        double worstMs = 0.0;
        // The game's frames only:
        int drawCalls = 0;   // of the last frame
        int instances = 0;   // objects drawn in the last frame
        int triangles = 0;
        int uiPictures = 0;  // UI layers kept as pictures after the last frame
        double stepMs = 0.0;    // mean time of each part of a frame
        double drawMs = 0.0;
        double presentMs = 0.0;
    };

    // `floor` may be null: the game's frames alone (counting instructions needs no floor).
    RenderBench(host::Host& host, engine::Engine& engine, const GlFloor* floor);

    // `frames` measured frames of each, in `rounds` blocks of each kind, every block after a
    // few frames that are not measured.
    void Run(int frames, int rounds);

    Result game() const;
    Result floor() const;
    // The game's median frame over the floor's; 0 without a floor.
    double ratio() const;

    // "600 frames: 212.4 frames/s, median 4.61 ms, ..."
    static std::string DescribeTimes(const Result& result);
    // What the game's last frame drew and where its time went on average.
    static std::string DescribeFrame(const Result& result);

private:
    struct Times {
        std::vector<double> frameMs;
        double seconds = 0.0;  // measured frames only
    };

    void TimeGame(int frames, int warmupFrames);
    void TimeFloor(int frames, int warmupFrames);
    static Result Summarise(const Times& times);

    host::Host& m_Host;
    engine::Engine& m_Engine;
    const GlFloor* m_Floor;
    Times m_Game;
    Times m_FloorTimes;
    double m_StepMs = 0.0;  // summed over the game's measured frames
    double m_DrawMs = 0.0;
    double m_PresentMs = 0.0;
};

}  // namespace bench
