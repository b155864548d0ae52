// tarnwick: the game. With a display it opens the window; without one it says so and points
// to the headless mode. --screenshot draws off-screen, with no display.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/tarnwick/OnlineServices.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/input/InputSystem.h"
#include "game/Accounts/PlayerAuthManager.h"
#include "game/Ads/AdsManager.h"
#include "game/Autoplay/AutoplayBot.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/GameOverState.h"
#include "game/Characters/CharacterInputController.h"
#include "game/GameManager/GameState.h"
#include "game/GameManager/LoadoutState.h"
#include "game/GameManager/PlatformAnalytics.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Remote/RemotePermissionManager.h"
#include "game/Remote/UIHandler.h"
#include "game/UI/LicenceDisplayer.h"
#include "game/Tracks/ProfileRunServices.h"
#include "game/Tracks/TrackManager.h"
#include "game/scenes/GameScenes.h"
#include "game/scenes/HeadlessRun.h"
#include "game/scenes/MainScene.h"
#include "game/scenes/BoardScreensHolder.h"
#include "host/window/Host.h"
#include "host/window/HostError.h"
#include "platform/services/AnalyticsService.h"

namespace {

struct Options {
    bool headless = false;
    int seed = -1;               // -1: a new track every run (headless runs default to 1)
    std::string input;           // scripted input for --headless, "4.0:left,5.5:swipe-up"
    bool autoplay = false;       // the bot plays the --headless run
    bool raceBest = false;       // the --headless run races a best run made first
    std::string report;          // where the --headless run's JSON report goes ("-": stdout)
    double seconds = 5.0;
    std::string screenshot;
    int frames = 60;
    bool gles = false;
    bool noVsync = false;
    int width = 540;
    int height = 960;
    std::string dataDir;
    std::string server;  // empty: the game runs its server in-process
    bool offline = false;
    std::string open;    // a screen to open once the player is signed in (boards, weekly, ...)
};

std::filesystem::path DataFolder(const Options& options) {
    return options.dataDir.empty() ? engine::Application::DefaultDataFolder() : std::filesystem::path(options.dataDir);
}

std::unique_ptr<tarnwick::OnlineServices> StartServices(const Options& options) {
    return tarnwick::OnlineServices::Start({options.server, DataFolder(options), options.offline});
}

// Loads the game into the world, online with the player's profile, the boards and the account.
// The window starts at the first scene (ad consent), which goes on to the game by itself; a
// screenshot starts in the game scene, so that its frames count from the run's start.
void LoadScene(engine::World& world, const Options& options, bool online, bool fromFirstScene) {
    game::scenes::MainSceneOptions main;
    main.seed = options.seed;
    main.online = online;
    if (online) {
        // The game's events go to the platform's analytics client; the run's through its services.
        main.analytics = std::make_shared<game::PlatformAnalytics>(platform::AnalyticsService::Instance());
        main.services = std::make_shared<game::ProfileRunServices>(main.analytics.get());
    }
    world.SetBuildList(game::scenes::GameScenes::BuildList(std::move(main)));
    if (fromFirstScene)
        world.LoadSceneNow(0);
    else
        world.LoadSceneNow("Main");
}

// Opens the screen named by --open once the player is signed in; false for an unknown name.
bool OpenScreen(engine::World& world, const std::string& name) {
    auto accounts = world.FindObjectsOfType<game::scenes::BoardScreensHolder>();
    if (accounts.empty()) return false;
    const game::scenes::LeaderboardScreens& screens = accounts.front()->screens;
    if (name == "terms") return world.FindObjectOfType<game::LicenceDisplayer>() != nullptr;
    if (name == "boards") screens.OpenBoard(game::LeaderboardType::Main);
    else if (name == "weekly") screens.OpenBoard(game::LeaderboardType::Weekly);
    else if (name == "diamonds") screens.OpenBoard(game::LeaderboardType::Diamond);
    else if (name == "loadout") return true;  // the scene's first screen
    else if (name == "missions") {
        game::LoadoutState* loadout = world.FindObjectOfType<game::LoadoutState>();
        if (!loadout) return false;
        loadout->OpenMissions();
    }
    else if (name == "run") return game::scenes::MainScene::StartRun(world);
    else if (name == "pause") {
        if (!game::scenes::MainScene::StartRun(world)) return false;
        world.FindObjectOfType<game::GameState>()->Pause(true);
    }
    else if (name == "account") screens.OpenAccount();
    else if (name == "shop") world.LoadSceneNow("shop", engine::LoadSceneMode::Additive);
    else if (name == "menu") {
        // The menu panel holds the handler's message panels.
        game::UIHandler* handler = world.FindObjectOfType<game::UIHandler>();
        engine::GameObject* message = handler ? handler->msgMainMenu.Get() : nullptr;
        if (!message || !message->parent()) return false;
        message->parent()->SetActive(true);
    }
    else if (name == "password") {
        screens.OpenAccount();
        screens.OpenPassword();
    } else if (name == "name") screens.OpenNameEntry();
    else if (name == "settings") {
        game::LoadoutState* loadout = world.FindObjectOfType<game::LoadoutState>();
        if (!loadout || !loadout->openSettings) return false;
        loadout->openSettings();
    }
    else return false;
    return true;
}

std::string RandomText(int length, const std::string& alphabet) {
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (int i = 0; i < length; ++i) text += alphabet[pick(device)];
    return text;
}

// Signs the player in for --open the way the start screen does, through the account manager:
// with the credentials saved on this device, or else with a new account made for it (saved the
// same way, so that the next start is the same player).
void SignInForScreens(engine::World& world) {
    auto& accounts = world.CreateObject("PlayerAuthManager").AddComponent<game::PlayerAuthManager>();
    if (accounts.TryAutoLogin()) return;
    engine::Handle<game::PlayerAuthManager> handle(&accounts);
    engine::FireAndForget([](engine::Handle<game::PlayerAuthManager> manager) -> engine::Task<void> {
        const std::string username = "runner_" + RandomText(8, "abcdefghijkmnpqrstuvwxyz23456789");
        const std::string password = "Run." + RandomText(12, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz") + "7";
        if (!manager) co_return;
        co_await manager->SignUpWithUsernamePassword(username, password);
        game::PlayerAuthManager::SaveCredentials(username, password);
        co_await game::PlayerData::Create();
    }(handle));
}

// The player's profile has loaded.
bool SignedIn() { return game::PlayerData::instance() && game::PlayerData::instance()->isSynced(); }

// A new player is asked for a name first, and the game stands still behind the question; the
// loadout, run and results pictures answer "Later".
void SkipTheNameEntry(engine::World& world, host::Host& host, engine::Engine& engine) {
    host.RunFrames(engine, 130, 1.0f / 60.0f);  // the loadout asks 1.8 seconds after it shows
    auto accounts = world.FindObjectsOfType<game::scenes::BoardScreensHolder>();
    if (accounts.empty()) return;
    if (game::AddUserName* entry = accounts.front()->screens.nameEntry.Get()) entry->CloseInputPanel();
    engine::Time::SetTimeScale(1.0f);
}

// For --open results: a run from the loadout that ends two seconds after it starts moving, given up
// at the second chance, so that the results screen shows the run's values as posted.
bool PlayToTheResults(engine::World& world, host::Host& host, engine::Engine& engine) {
    if (!game::scenes::MainScene::StartRun(world)) return false;
    game::GameState* run = world.FindObjectOfType<game::GameState>();
    game::TrackManager* track = game::TrackManager::instance();
    if (!run || !track) return false;
    for (int i = 0; i < 600 && !track->isMoving(); ++i) host.RunFrames(engine, 1, 1.0f / 60.0f);
    host.RunFrames(engine, 120, 1.0f / 60.0f);
    if (game::CharacterInputController* runner = track->characterController.Get()) runner->SetCurrentLife(0);
    for (int i = 0; i < 300; ++i) {
        host.RunFrames(engine, 1, 1.0f / 60.0f);
        if (engine::GameObject* popup = run->gameOverPopup.Get(); popup && popup->activeSelf()) {
            run->GameOver();
            return true;
        }
    }
    return false;
}

// For --open race: a best run to race, when the profile keeps none yet. The bot plays a run
// from the loadout for a few seconds after it starts moving; the run is then given up at the
// second chance, and the results lead back to the loadout. The race itself is left alone, so
// the first obstacle stops the player and the ghost runs on ahead.
bool MakeABestRun(engine::World& world, host::Host& host, engine::Engine& engine) {
    game::PlayerData* profile = game::PlayerData::instance();
    if (!profile) return false;
    if (profile->bestRun()) return true;
    if (!game::scenes::MainScene::StartRun(world)) return false;
    game::GameState* run = world.FindObjectOfType<game::GameState>();
    game::TrackManager* track = run ? run->trackManager.Get() : nullptr;
    game::CharacterInputController* runner = track ? track->characterController.Get() : nullptr;
    if (!runner) return false;
    for (int i = 0; i < 600 && !track->isMoving(); ++i) host.RunFrames(engine, 1, 1.0f / 60.0f);
    game::AutoplayBot bot(*track, *runner, world.System<engine::InputSystem>());
    for (int i = 0; i < 60 * 30 && runner->currentLife() > 0; ++i) {
        bot.BeforeFrame();
        host.RunFrames(engine, 1, 1.0f / 60.0f);
    }
    runner->SetCurrentLife(0);
    bool gaveUp = false;
    for (int i = 0; i < 300 && !gaveUp; ++i) {
        host.RunFrames(engine, 1, 1.0f / 60.0f);
        if (engine::GameObject* popup = run->gameOverPopup.Get(); popup && popup->activeSelf()) {
            run->GameOver();
            gaveUp = true;
        }
    }
    game::GameManager* manager = game::GameManager::instance();
    auto* results = manager ? dynamic_cast<game::GameOverState*>(manager->topState()) : nullptr;
    if (!results) return false;
    results->GoToLoadout();
    host.RunFrames(engine, 2, 1.0f / 60.0f);
    return profile->bestRun() != nullptr;
}

// "Race your best" from the loadout, straight into the run (the interstitial between runs is
// the ads' business, not the picture's).
bool StartTheRace(engine::World& world) {
    game::LoadoutState* loadout = world.FindObjectOfType<game::LoadoutState>();
    game::GameManager* manager = game::GameManager::instance();
    if (!loadout || !manager) return false;
    if (game::AdsManager* ads = game::AdsManager::Instance()) ads->doneFirstTIme = false;
    loadout->RaceBest();
    return manager->topState() && manager->topState()->GetName() == game::GameState::k_Name;
}

int RunHeadless(const Options& options) {
    game::scenes::HeadlessRunOptions run;
    run.seed = options.seed >= 0 ? options.seed : 1;
    run.seconds = static_cast<float>(options.seconds);
    auto script = game::scenes::ParseScript(options.input);
    if (!script) {
        std::cerr << "tarnwick: --input: " << script.error() << "\n";
        return 1;
    }
    run.script = std::move(script).value();
    run.autoplay = options.autoplay;
    run.raceBest = options.raceBest;
    auto result = game::scenes::RunHeadless(run);
    if (!result) {
        std::cerr << "tarnwick: the run did not start: " << result.error() << "\n";
        return 1;
    }
    if (options.report == "-") {
        std::cout << result.value().ReportJson();
        return 0;
    }
    std::cout << result.value().RaceLines();
    std::cout << result.value().Summary();
    if (!options.report.empty()) {
        std::ofstream file(options.report, std::ios::binary | std::ios::trunc);
        file << result.value().ReportJson();
        if (!file.flush()) {
            std::cerr << "tarnwick: --report: cannot write " << options.report << "\n";
            return 1;
        }
    }
    return 0;
}

host::HostOptions WindowedOptions(const Options& options, bool offscreen) {
    host::HostOptions host;
    host.window.width = options.width;
    host.window.height = options.height;
    host.window.gles = options.gles;
    host.window.vsync = !options.noVsync && !offscreen;
    host.window.offscreen = offscreen;
    host.window.hidden = offscreen;
    host.drawOffscreen = offscreen;
    return host;
}

int RunScreenshot(const Options& options) {
    engine::World world;
    engine::Engine engine(world, engine::Engine::Clock::Simulated);
    host::Host host(WindowedOptions(options, true));
    // The screens need the player signed in, so --open brings the online services up.
    std::unique_ptr<tarnwick::OnlineServices> services;
    if (!options.open.empty()) services = StartServices(options);
    LoadScene(world, options, services != nullptr, false);
    if (services) {
        SignInForScreens(world);
        // Wait (in real time: the answers come from the server) for the sign-in, then open.
        for (int i = 0; i < 2000 && !SignedIn(); ++i) {
            host.RunFrames(engine, 1, 1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (options.open == "menu") {
            // As a start would: fetch the operators' document, then open the game scene, whose
            // menu applies it as it starts.
            auto& permissions = world.CreateObject("RemotePermissionManager").AddComponent<game::RemotePermissionManager>();
            engine::Task<void> fetch = permissions.FetchRemoteData();
            for (int i = 0; i < 2000 && !fetch.isDone(); ++i) {
                host.RunFrames(engine, 1, 1.0f / 60.0f);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            world.LoadSceneNow("Main");
            host.RunFrames(engine, 2, 1.0f / 60.0f);
        }
        const bool flow = options.open == "loadout" || options.open == "run" || options.open == "pause" ||
                          options.open == "results" || options.open == "gameover" || options.open == "missions" ||
                          options.open == "race" || options.open == "race-loadout";
        if (flow) SkipTheNameEntry(world, host, engine);
        // The terms of a new profile cover every screen: put aside (not accepted) to show another.
        if (options.open != "terms")
            if (game::LicenceDisplayer* terms = world.FindObjectOfType<game::LicenceDisplayer>()) terms->Close();
        if (options.open == "race" || options.open == "race-loadout") {
            if (!MakeABestRun(world, host, engine)) {
                std::cerr << "tarnwick: --open race: no best run was kept to race\n";
                return 1;
            }
            // Back on the loadout, a nameless player is asked again: answered "Later" again.
            if (options.open == "race-loadout") SkipTheNameEntry(world, host, engine);
            if (options.open == "race" && !StartTheRace(world)) {
                std::cerr << "tarnwick: --open race: the race did not start\n";
                return 1;
            }
        } else if (options.open == "results" || options.open == "gameover") {
            if (!PlayToTheResults(world, host, engine)) {
                std::cerr << "tarnwick: --open results: the run did not reach the results\n";
                return 1;
            }
        } else if (!OpenScreen(world, options.open)) {
            std::cerr << "tarnwick: --open: no screen named " << options.open << "\n";
            return 1;
        }
        for (int i = 0; i < std::max(options.frames, 1); ++i) {
            host.RunFrames(engine, 1, 1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } else {
        host.RunFrames(engine, std::max(options.frames, 1), 1.0f / 60.0f);
    }
    if (!host.SaveScreenshot(options.screenshot)) return 1;
    std::cout << "screenshot: " << options.screenshot << " (" << host.frameSize().x << "x" << host.frameSize().y
              << ", " << options.frames << " frames, " << host.window().description() << ")\n";
    return 0;
}

int RunWindow(const Options& options) {
    engine::World world;
    // The window steps the world in fixed frames of its own (Host::Play), never by the
    // display's varying frame time: a run played here replays exactly.
    engine::Engine engine(world, engine::Engine::Clock::Simulated);
    // The window first: without a display there is nothing to start the services for.
    host::Host host(WindowedOptions(options, false));
    auto services = StartServices(options);
    engine::Application& application = engine::Device::Instance().App();
    host.AttachAudio(world);
    LoadScene(world, options, true, true);
    host.Play(engine, &application);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Tarnwick: a three-lane endless runner"};
    Options options;
    app.add_flag("--headless", options.headless, "Run without a window and print what happened");
    app.add_option("--seed", options.seed, "Seed of the track (the same seed lays the same run)")
        ->check(CLI::Range(0, 2147483647));
    app.add_option("--input", options.input, "Scripted input for --headless, such as \"4.0:left,5.5:swipe-up\"");
    app.add_option("--seconds", options.seconds, "Simulated seconds for --headless")->check(CLI::PositiveNumber);
    auto* autoplay = app.add_flag("--autoplay", options.autoplay, "Let the autoplay bot play the --headless run");
    app.get_option("--input")->excludes(autoplay);
    app.add_flag("--race-best", options.raceBest,
                 "For --headless: keep the seed's run by a slower bot as the best run, then race its ghost and "
                 "print the ghost's lead every 30 frames");
    app.add_option("--report", options.report, "Write the --headless run's report as JSON to this file (- for stdout)");
    app.add_option("--screenshot", options.screenshot, "Render off-screen and write the last frame to this PNG file");
    app.add_option("--frames", options.frames, "Frames to render for --screenshot")
        ->check(CLI::PositiveNumber);
    app.add_flag("--gles", options.gles, "Use OpenGL ES 3.0 (the phones' API) instead of OpenGL 3.3 core");
    app.add_flag("--no-vsync", options.noVsync, "Do not wait for the display between frames");
    app.add_option("--width", options.width, "Window width")->check(CLI::Range(64, 8192));
    app.add_option("--height", options.height, "Window height")->check(CLI::Range(64, 8192));
    app.add_option("--data-dir", options.dataDir, "Folder for the game's data on this device");
    app.add_option("--server", options.server, "Address of the game's online services");
    app.add_flag("--offline", options.offline, "Act as if the device had no network");
    app.add_option("--open", options.open,
                   "Open a screen once signed in: loadout, run, pause, results (or gameover), race (against the best run, made first when none is kept), race-loadout, missions, shop, boards, "
                   "weekly, diamonds, account, password, name, menu, settings, terms");
    CLI11_PARSE(app, argc, argv);

    try {
        if (options.headless) return RunHeadless(options);
        if (!options.screenshot.empty()) return RunScreenshot(options);
        return RunWindow(options);
    } catch (const host::HostError& error) {
        if (error.code() == host::HostError::Code::NoDisplay) {
            std::cerr << "tarnwick: cannot open a window (" << error.what() << ").\n"
                      << "tarnwick: run `tarnwick --headless --seconds 30` to play a run without a window, or\n"
                      << "tarnwick: `tarnwick --screenshot run.png --frames 600` to draw it off-screen into a picture.\n";
            return 2;
        }
        std::cerr << "tarnwick: no usable OpenGL: " << error.what() << "\n";
        return 3;
    } catch (const std::exception& error) {
        std::cerr << "tarnwick: " << error.what() << "\n";
        return 1;
    }
}
