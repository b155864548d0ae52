#include "host/RenderBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/Engine.h"
#include "host/ui/DrawListRenderer.h"
#include "host/window/Host.h"
#include "host/render/SceneRenderer.h"

namespace host {

namespace {

// One measured frame, kept out of line so that an instruction counter can count just these
// (scripts/bench-render-instructions.sh: callgrind's --toggle-collect=*MeasuredFrame*).
template <class Frame>
[[gnu::noinline]] void MeasuredFrame(Frame& frame) {
    frame();
    asm volatile("" ::: "memory");
}

}  // namespace

RenderBench::Result RenderBench::Run(Host& host, engine::Engine& engine, int frames, int warmupFrames) {
    using Clock = std::chrono::steady_clock;
    constexpr float k_Frame = 1.0f / 60.0f;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

    // Frames run as the game loop runs them: no wait for the rasteriser inside a frame, so
    // (as on any GPU) it may still draw frame N while the engine prepares frame N + 1. A
    // frame's time is the interval between the ends of consecutive frames.
    double stepMs = 0.0, drawMs = 0.0, presentMs = 0.0;
    auto frame = [&] {
        const auto t0 = Clock::now();
        host.PumpEvents(engine.world());
        engine.Step(k_Frame);
        const auto t1 = Clock::now();
        host.Draw(engine.world(), k_Frame);
        const auto t2 = Clock::now();
        host.Present();
        const auto t3 = Clock::now();
        stepMs += ms(t1 - t0);
        drawMs += ms(t2 - t1);
        presentMs += ms(t3 - t2);
    };
    for (int i = 0; i < warmupFrames; ++i) frame();
    glFinish();

    stepMs = drawMs = presentMs = 0.0;
    Result result;
    result.frames = std::max(frames, 1);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(result.frames));
    const auto start = Clock::now();
    auto last = start;
    for (int i = 0; i < result.frames; ++i) {
        MeasuredFrame(frame);
        if (i + 1 == result.frames) glFinish();  // the last frame is only done once drawn
        const auto now = Clock::now();
        times.push_back(ms(now - last));
        last = now;
    }
    const double total = std::chrono::duration<double>(last - start).count();
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    result.framesPerSecond = result.frames / total;
    result.medianMs = n % 2 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    result.p99Ms = times[std::min(n - 1, static_cast<size_t>(std::ceil(0.99 * n)) - 1)];
    result.worstMs = times.back();
    result.stepMs = stepMs / result.frames;
    result.drawMs = drawMs / result.frames;
    result.presentMs = presentMs / result.frames;
    const auto& stats = host.sceneRenderer().lastFrame();
    result.drawCalls = stats.drawCalls;
    result.instances = stats.instances;
    result.triangles = stats.triangles;
    result.uiPictures = static_cast<int>(host.drawLists().layerCache().pictures());
    return result;
}

std::string RenderBench::Describe(const Result& r) {
    char line[400];
    std::snprintf(line, sizeof line,
                  "%d frames: %.1f frames/s, median %.2f ms, 99th percentile %.2f ms, worst %.2f ms; "
                  "%d objects drawn (%d triangles) in %d draw calls, %d UI layers kept as pictures; per frame on average %.2f ms engine step, "
                  "%.2f ms issuing draws, %.2f ms presenting",
                  r.frames, r.framesPerSecond, r.medianMs, r.p99Ms, r.worstMs, r.instances, r.triangles, r.drawCalls, r.uiPictures,
                  r.stepMs, r.drawMs, r.presentMs);
    return line;
}

}  // namespace host
