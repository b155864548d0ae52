#include "host/RenderBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Engine.h"
#include "host/Host.h"
#include "host/SceneRenderer.h"

namespace host {

RenderBench::Result RenderBench::Run(Host& host, engine::Engine& engine, int frames, int warmupFrames) {
    using Clock = std::chrono::steady_clock;
    constexpr float k_Frame = 1.0f / 60.0f;
    auto frame = [&] {
        host.PumpEvents(engine.world());
        engine.Step(k_Frame);
        host.Draw(engine.world(), k_Frame);
        host.Present();
        glFinish();  // count the GPU's (or the software rasteriser's) work in the frame it belongs to
    };
    for (int i = 0; i < warmupFrames; ++i) frame();

    Result result;
    result.frames = std::max(frames, 1);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(result.frames));
    const auto start = Clock::now();
    for (int i = 0; i < result.frames; ++i) {
        const auto before = Clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(times.begin(), times.end());
    auto percentile = [&](double p) {
        const size_t index = static_cast<size_t>(std::ceil(p * times.size())) - 1;
        return times[std::min(index, times.size() - 1)];
    };
    result.framesPerSecond = result.frames / total;
    result.medianMs = times.size() % 2 ? times[times.size() / 2]
                                       : 0.5 * (times[times.size() / 2 - 1] + times[times.size() / 2]);
    result.p99Ms = percentile(0.99);
    result.worstMs = times.back();
    result.drawCalls = host.sceneRenderer().lastFrame().drawCalls;
    result.instances = host.sceneRenderer().lastFrame().instances;
    return result;
}

std::string RenderBench::Describe(const Result& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%d frames: %.1f frames/s, median %.2f ms, 99th percentile %.2f ms, worst %.2f ms; "
                  "%d objects in %d draw calls",
                  r.frames, r.framesPerSecond, r.medianMs, r.p99Ms, r.worstMs, r.instances, r.drawCalls);
    return line;
}

}  // namespace host
