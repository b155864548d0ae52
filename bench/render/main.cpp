// tarnwick-render-bench: the run in full swing (track, hero and HUD) at 1280x720 with vsync
// off, against the floor of the same GL: as many frames of a clear, one full-screen textured
// triangle and the present. Draws off-screen, so no display is needed.
#include <cstdio>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "bench/render/GlFloor.h"
#include "bench/render/RenderBench.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Tracks/TrackManager.h"
#include "game/scenes/MainScene.h"
#include "host/window/Host.h"
#include "host/window/HostError.h"

namespace {

// A run reaches its top speed some 25 s after the countdown; from there on its frames are
// what a player sees most.
constexpr double k_SecondsIntoRun = 35.0;
// The game's median frame should cost at most this many times the floor's.
constexpr double k_GoalRatio = 1.5;

host::HostOptions BenchHostOptions(bool gles) {
    host::HostOptions options;
    options.window.width = 1280;
    options.window.height = 720;
    options.window.gles = gles;
    options.window.vsync = false;
    options.window.offscreen = true;
    options.window.hidden = true;
    options.drawOffscreen = false;  // straight into the back buffer, as the window does
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Times the game's frames against the floor of this GL at 1280x720, vsync off"};
    int frames = 600;
    int seed = 3;
    int rounds = 4;
    bool noFloor = false;
    bool gles = false;
    std::string screenshot;
    app.add_option("--frames", frames, "Measured frames of the game (and as many of the floor)")->check(CLI::PositiveNumber);
    app.add_option("--seed", seed, "Seed of the track")->check(CLI::Range(0, 2147483647));
    app.add_option("--rounds", rounds, "Alternating blocks of game and floor frames")->check(CLI::Range(1, 100));
    app.add_flag("--no-floor", noFloor, "Time the game's frames only");
    app.add_flag("--gles", gles, "Use OpenGL ES 3.0 instead of OpenGL 3.3 core");
    app.add_option("--screenshot", screenshot, "After the timed frames, draw one more and save it as a PNG (to compare builds)");
    CLI11_PARSE(app, argc, argv);

    try {
        engine::World world;
        engine::Engine engine(world, engine::Engine::Clock::Simulated);
        host::Host host(BenchHostOptions(gles));
        world.SetBuildList({game::scenes::MainScene::Recipe({nullptr, nullptr, seed, false})});
        world.LoadSceneNow("Main");
        game::scenes::MainScene::StartRun(world);
        const auto* track = world.FindObjectOfType<game::TrackManager>(true);
        if (!track) {
            std::cerr << "tarnwick-render-bench: the run did not start (is the content broken? `tarnwick --headless` says why)\n";
            return 1;
        }
        // The run begins on the first frame; its runner then passes through obstacles, so that
        // the run is still in full swing when its frames are timed.
        engine.Step();
        if (auto* runner = world.FindObjectOfType<game::CharacterInputController>(true)) runner->CheatInvincible(true);
        engine.Advance(k_SecondsIntoRun - 1.0 / 60.0);

        const bench::GlFloor floor(host.window().shaderHeader(), host.frameSize());
        bench::RenderBench bench(host, engine, noFloor ? nullptr : &floor);
        bench.Run(frames, rounds);

        const auto game = bench.game();
        if (!screenshot.empty()) {
            // The run is simulated, so the same frames show the same scene in every build.
            host.PumpEvents(world);
            engine.Step(1.0f / 60.0f);
            host.Draw(world, 1.0f / 60.0f);
            if (!host.SaveScreenshot(screenshot)) {
                std::cerr << "tarnwick-render-bench: could not write " << screenshot << "\n";
                return 1;
            }
        }
        std::cout << "bench-render: 1280x720, vsync off, " << host.window().description() << "\n"
                  << "bench-render: the run " << k_SecondsIntoRun << " s in (seed " << seed << "), "
                  << world.Components<engine::MeshRenderer>().size() << " objects in the scene, "
                  << (track->isMoving() ? "moving at " : "stopped at ") << track->speed() << " m/s\n"
                  << "bench-render: game  " << bench::RenderBench::DescribeTimes(game) << "\n"
                  << "bench-render: game  " << bench::RenderBench::DescribeFrame(game) << "\n";
        if (noFloor) return 0;
        std::cout << "bench-render: floor " << bench::RenderBench::DescribeTimes(bench.floor())
                  << " (clear, one full-screen textured triangle, present)\n";
        char ratio[160];
        std::snprintf(ratio, sizeof ratio, "bench-render: the game's median frame is %.2fx the floor's (goal: at most %.1fx)\n",
                      bench.ratio(), k_GoalRatio);
        std::cout << ratio;
        return 0;
    } catch (const host::HostError& error) {
        std::cerr << "tarnwick-render-bench: no usable OpenGL: " << error.what() << "\n";
        return 3;
    } catch (const std::exception& error) {
        std::cerr << "tarnwick-render-bench: " << error.what() << "\n";
        return 1;
    }
}
