#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace host {

class Host;

// Times whole frames (engine step, scene, UI, present, and waiting for the GPU to finish)
// over a fixed number of frames of simulated time, after a short warm-up.
class RenderBench {
public:
    struct Result {
        int frames = 0;
        double framesPerSecond = 0.0;
        double medianMs = 0.0;
        double p99Ms = 0.0;
        double worstMs = 0.0;
        int drawCalls = 0;   // of the last frame
        int instances = 0;   // objects drawn in the last frame
        int triangles = 0;
        int uiPictures = 0;  // UI layers kept as pictures after the last frame
        double stepMs = 0.0;    // mean time of each part of a frame
        double drawMs = 0.0;
        double presentMs = 0.0;
    };

    static Result Run(Host& host, engine::Engine& engine, int frames, int warmupFrames = 30);
    static std::string Describe(const Result& result);
};

}  // namespace host
