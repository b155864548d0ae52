#include "bench/render/RenderBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <epoxy/gl.h>

#include "bench/render/GlFloor.h"
#include "engine/core/Engine.h"
#include "host/render/SceneRenderer.h"
#include "host/ui/DrawListRenderer.h"
#include "host/window/Host.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr float k_Frame = 1.0f / 60.0f;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One measured frame of the game, kept out of line so that an instruction counter can count
// just these (scripts/bench-render-instructions.sh: callgrind's --toggle-collect=*MeasuredFrame*).
template <class Frame>
[[gnu::noinline]] void MeasuredFrame(Frame& frame) {
    frame();
    asm volatile("" ::: "memory");
}

// One measured frame of the floor, out of line too, and named so the counter leaves it out.
template <class Frame>
[[gnu::noinline]] void FloorFrame(Frame& frame) {
    frame();
    asm volatile("" ::: "memory");
}

// Frames run as the game loop runs them: no wait for the rasteriser inside a frame, so (as on
// any GPU) it may still draw frame N while the next is prepared. A frame's time is the
// interval between the ends of consecutive frames; the block's last frame is only done once
// drawn.
template <class Frame>
void TimeBlock(Frame& frame, void (*measured)(Frame&), int frames, int warmupFrames, std::vector<double>& frameMs,
               double& seconds) {
    for (int i = 0; i < warmupFrames; ++i) frame();
    glFinish();
    const auto start = Clock::now();
    auto last = start;
    for (int i = 0; i < frames; ++i) {
        measured(frame);
        if (i + 1 == frames) glFinish();
        const auto now = Clock::now();
        frameMs.push_back(Ms(now - last));
        last = now;
    }
    seconds += std::chrono::duration<double>(last - start).count();
}

}  // namespace

RenderBench::RenderBench(host::Host& host, engine::Engine& engine, const GlFloor* floor)
    : m_Host(host), m_Engine(engine), m_Floor(floor) {}

void RenderBench::Run(int frames, int rounds) {
    frames = std::max(frames, 1);
    rounds = std::clamp(rounds, 1, frames);
    for (int round = 0; round < rounds; ++round) {
        // The first blocks also compile shaders and fill caches.
        const int warmup = round == 0 ? 30 : 10;
        const int block = frames / rounds + (round < frames % rounds ? 1 : 0);
        TimeGame(block, warmup);
        if (m_Floor) TimeFloor(block, warmup);
    }
}

void RenderBench::TimeGame(int frames, int warmupFrames) {
    double stepMs = 0.0, drawMs = 0.0, presentMs = 0.0;
    auto frame = [&] {
        const auto t0 = Clock::now();
        m_Host.PumpEvents(m_Engine.world());
        m_Engine.Step(k_Frame);
        const auto t1 = Clock::now();
        m_Host.Draw(m_Engine.world(), k_Frame);
        const auto t2 = Clock::now();
        m_Host.Present();
        const auto t3 = Clock::now();
        stepMs += Ms(t1 - t0);
        drawMs += Ms(t2 - t1);
        presentMs += Ms(t3 - t2);
    };
    // The parts of the warm-up frames do not count.
    for (int i = 0; i < warmupFrames; ++i) frame();
    stepMs = drawMs = presentMs = 0.0;
    TimeBlock(frame, &MeasuredFrame<decltype(frame)>, frames, 0, m_Game.frameMs, m_Game.seconds);
    m_StepMs += stepMs;
    m_DrawMs += drawMs;
    m_PresentMs += presentMs;
}

void RenderBench::TimeFloor(int frames, int warmupFrames) {
    const auto size = m_Host.frameSize();
    auto frame = [&] {
        m_Floor->Draw(size);
        m_Host.Present();
    };
    TimeBlock(frame, &FloorFrame<decltype(frame)>, frames, warmupFrames, m_FloorTimes.frameMs, m_FloorTimes.seconds);
}

RenderBench::Result RenderBench::Summarise(const Times& times) {
    Result result;
    std::vector<double> sorted = times.frameMs;
    if (sorted.empty()) return result;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    result.frames = static_cast<int>(n);
    result.framesPerSecond = times.seconds > 0.0 ? n / times.seconds : 0.0;
    result.medianMs = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    result.p99Ms = sorted[std::min(n - 1, static_cast<size_t>(std::ceil(0.99 * n)) - 1)];
    result.worstMs = sorted.back();
    return result;
}

RenderBench::Result RenderBench::game() const {
    Result result = Summarise(m_Game);
    if (result.frames == 0) return result;
    result.stepMs = m_StepMs / result.frames;
    result.drawMs = m_DrawMs / result.frames;
    result.presentMs = m_PresentMs / result.frames;
    const auto& stats = m_Host.sceneRenderer().lastFrame();
    result.drawCalls = stats.drawCalls;
    result.instances = stats.instances;
    result.triangles = stats.triangles;
    result.uiPictures = static_cast<int>(m_Host.drawLists().layerCache().pictures());
    return result;
}

RenderBench::Result RenderBench::floor() const { return Summarise(m_FloorTimes); }

double RenderBench::ratio() const {
    const double floorMs = floor().medianMs;
    return floorMs > 0.0 ? game().medianMs / floorMs : 0.0;
}

std::string RenderBench::DescribeTimes(const Result& r) {
    char line[200];
    std::snprintf(line, sizeof line, "%d frames: %.1f frames/s, median %.2f ms, 99th percentile %.2f ms, worst %.2f ms",
                  r.frames, r.framesPerSecond, r.medianMs, r.p99Ms, r.worstMs);
    return line;
}

std::string RenderBench::DescribeFrame(const Result& r) {
    char line[300];
    std::snprintf(line, sizeof line,
                  "%d objects drawn (%d triangles) in %d draw calls, %d UI layers kept as pictures; per frame on "
                  "average %.2f ms engine step, %.2f ms issuing draws, %.2f ms presenting",
                  r.instances, r.triangles, r.drawCalls, r.uiPictures, r.stepMs, r.drawMs, r.presentMs);
    return line;
}

}  // namespace bench
