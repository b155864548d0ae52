/*
 * Plays the game scene without a window, frame by frame, and measures what happens. RunHeadless
 * loads the content, starts a run from the loadout (for a race, after a slower bot has played the
 * best run in the same world), then repeats one cycle: give input from the bot or the script, step
 * the engine, compare the runner with the frame before. The counts gathered that way and the
 * track's closing figures fill a HeadlessRunResult, which prints itself as text or JSON.
 * ParseScript turns the written input into the sorted list that the loop uses up from the front.
 */
#include "game/scenes/HeadlessRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "game/Autoplay/AutoplayBot.h"
#include "engine/device/Device.h"
#include "game/GameManager/GameManager.h"
#include "game/GameManager/GameOverState.h"
#include "game/GameManager/GameState.h"
#include "game/GameManager/LoadoutState.h"
#include "game/Ghost/GhostRunner.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/content/ContentLibrary.h"
#include "game/scenes/MainScene.h"
#include "game/scenes/RunWorld.h"

namespace game::scenes {

namespace {

const char* const k_Actions[] = {"left", "right", "up", "down", "swipe-left", "swipe-right", "swipe-up", "swipe-down"};

// A swipe of a tenth of the screen width over three frames, the way a finger would do it.
struct SwipeInProgress {
    glm::vec2 start{0.0f};
    glm::vec2 direction{0.0f};
    // Counts the steps since the finger went down: 0 at the touch, 1 and 2 while moving, 3 at the
    // lift, which sets it back to -1.
    int frame = -1;  // -1: none
};

// The collider's record of the last fatal hit, in the report's terms.
DeathRecord ReadDeath(const CharacterCollider& collider) {
    const CharacterCollider::DeathEvent death = collider.deathData();
    DeathRecord record;
    record.character = death.character;
    record.obstacle = death.obstacleType;
    record.theme = death.themeUsed;
    record.coins = death.coins;
    record.premium = death.premium;
    record.score = death.score;
    record.distance = death.worldDistance;
    return record;
}

// The player gives up when the second chance is offered, as the bot does: the run's end waits
// its two seconds, then the popup's give-up button leads to the results (when they can be
// reached; offline the popup stays).
void DeclineTheSecondChance(engine::World& world, engine::Engine& engine, float frameSeconds) {
    GameState* run = world.FindObjectOfType<GameState>();
    if (!run) return;
    // The half second is slack on top of the wait. With a wait of two seconds and frames of 1/60 s
    // this comes to about 150 steps.
    const int frames = static_cast<int>(std::ceil((GameState::k_RunEndWait + 0.5f) / frameSeconds));
    for (int frame = 0; frame < frames; ++frame) {
        engine.Step(frameSeconds);
        // The popup is looked for after each step, so the give-up comes on the first frame it is
        // up. If it never appears the loop just runs out without a word, and a caller that needs
        // the results has to check for them.
        if (engine::GameObject* popup = run->gameOverPopup.Get(); popup && popup->activeSelf()) {
            run->GameOver();
            engine.Step(frameSeconds);
            return;
        }
    }
}

// The run the race is against: a slower bot plays the seed's run from the loadout until its
// last life (or the time is up, when the run is ended there), gives up at the second chance
// and goes from the results back to the loadout; the run state keeps the finished run as the
// best run. The results want a connection; the headless game, which has no services, says it
// has one meanwhile.
engine::Result<void> PlayTheBestRun(engine::World& world, engine::Engine& engine, const HeadlessRunOptions& options,
                                    LocalRunServices& services) {
    engine::NetworkReachability& network = engine::Device::Instance().Network();
    const std::optional<bool> networkBefore = network.override();
    network.SetOverride(true);
    // Puts the earlier override back on each way out of the function, the failure returns
    // included. An empty one goes back as empty.
    struct Restore {
        engine::NetworkReachability& network;
        std::optional<bool> before;
        ~Restore() { network.SetOverride(before); }
    } restore{network, networkBefore};

    if (!MainScene::StartRun(world)) return engine::Failure("the best run did not start from the loadout");
    TrackManager* track = world.FindObjectOfType<TrackManager>(true);
    CharacterInputController* runner = world.FindObjectOfType<CharacterInputController>(true);
    if (!track || !runner) return engine::Failure("the game scene has no runner");
    AutoplayBot::Settings slow;
    slow.reactionFrames = options.bestRunReactionFrames;
    AutoplayBot bot(*track, *runner, world.System<engine::InputSystem>(), slow);
    const int frames = static_cast<int>(std::ceil(options.seconds / options.frameSeconds));
    // Having no lives ends the loop only once the track is loaded; until then the life count is
    // not taken as a death.
    for (int frame = 0; frame < frames && !(track->isLoaded && runner->currentLife() <= 0); ++frame) {
        bot.BeforeFrame();
        engine.Step(options.frameSeconds);
    }
    // Lives left here mean the time ran out, so the run is ended by hand. The step after it lets
    // the game act on that before the wait for the popup begins.
    if (runner->currentLife() > 0) runner->SetCurrentLife(0);
    engine.Step(options.frameSeconds);
    DeclineTheSecondChance(world, engine, options.frameSeconds);
    GameManager* manager = world.FindObjectOfType<GameManager>();
    // If the popup stayed up or never came, the top state is not the results, the cast gives null
    // and the best run counts as failed.
    auto* results = manager ? dynamic_cast<GameOverState*>(manager->topState()) : nullptr;
    if (!results) return engine::Failure("the best run did not reach the results");
    results->GoToLoadout();
    engine.Step(options.frameSeconds);
    // Looked at only after the step back to the loadout. RunHeadless reads the best run's score
    // without a check of its own and relies on this one.
    if (!services.best) return engine::Failure("the best run was not kept (it scored nothing)");
    return {};
}

// From the loadout, the way the player does it: "Race your best".
bool StartTheRace(engine::World& world) {
    GameManager* manager = world.FindObjectOfType<GameManager>();
    if (!manager) return false;
    if (auto* loadout = dynamic_cast<LoadoutState*>(manager->topState())) loadout->RaceBest();
    // The top state is read again without a step in between, so the race has to be on top as soon
    // as RaceBest returns. If the loadout was not on top, nothing was started and the name tells.
    const AState* top = manager->topState();
    return top && top->GetName() == GameState::k_Name;
}

}  // namespace

// Splits at commas and skips empty entries; the first bad entry fails the whole script.
// "2:left,0.5:swipe-up" gives swipe-up at 0.5, then left at 2.
engine::Result<std::vector<ScriptedInput>> ParseScript(const std::string& text) {
    std::vector<ScriptedInput> script;
    std::stringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        if (entry.empty()) continue;
        const auto colon = entry.find(':');
        ScriptedInput input;
        try {
            size_t used = 0;
            // stof stops at the first character it can't use, and `used` says where. For
            // "2.5:left" both it and the colon are at 3, so the time is good; for "2x:left" it
            // stops at 1 with the colon at 2, so the entry fails. An empty or too large number
            // throws from stof itself and ends in the same catch.
            input.time = std::stof(entry.substr(0, colon), &used);
            if (colon == std::string::npos || used != colon || !std::isfinite(input.time) || input.time < 0.0f)
                throw std::invalid_argument("time");
        } catch (const std::exception&) {
            return engine::Failure("input entry '" + entry + "' needs the form seconds:action");
        }
        // Everything after the first colon has to match an action exactly, so a space or a second
        // colon makes it unknown.
        input.action = entry.substr(colon + 1);
        if (std::none_of(std::begin(k_Actions), std::end(k_Actions), [&](const char* a) { return input.action == a; })) {
            return engine::Failure("input entry '" + entry + "' has an unknown action");
        }
        script.push_back(input);
    }
    // Stable, so entries with the same time keep the order they were written in.
    std::stable_sort(script.begin(), script.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return script;
}

std::string HeadlessRunResult::Summary() const {
    char text[512];
    // snprintf writes no further than the buffer and ends the text with a zero, so a longer text
    // would be cut short.
    std::snprintf(text, sizeof text,
                  "distance %.2f\nscore %d\nmultiplier %d\nrank %d\nspeed %.3f\n"
                  "segments laid %d, removed %d, live %d\norigin shifts %d, runner within %.1f of the origin\n"
                  "lane %d, lane changes %d, jumps %d, slides %d\n",
                  distance, score, multiplier, rank, speed, segmentsLaid, segmentsRemoved, liveSegments, originShifts,
                  largestRunnerDistanceFromOrigin, lane, laneChanges, jumps, slides);
    return text;
}

std::string HeadlessRunResult::RaceLines() const {
    std::string lines;
    char line[160];
    for (const RaceSample& sample : race) {
        // The lead's text is a temporary that lives until the whole call is done, so its pointer
        // holds while the line is formatted. Without samples the result is an empty string.
        std::snprintf(line, sizeof line, "race frame %d: player %.1fm, ghost %.1fm%s, lead %s\n", sample.frame,
                      sample.playerDistance, sample.ghostDistance, sample.ghostFinished ? " (its run is over)" : "",
                      GhostRunner::LeadText(sample.lead()).c_str());
        lines += line;
    }
    return lines;
}

std::string HeadlessRunResult::ReportJson() const {
    // The ordered kind keeps the keys in the order they are set here; the plain one would sort
    // them by name.
    nlohmann::ordered_json report;
    report["distance"] = distance;
    report["score"] = score;
    report["coins"] = coins;
    report["premium"] = premium;
    report["lives"] = lives;
    report["hits"] = hits;
    report["powerupsUsed"] = powerupsUsed;
    report["died"] = died;
    if (death) {
        report["death"] = {{"character", death->character}, {"obstacle", death->obstacle}, {"theme", death->theme},
                           {"coins", death->coins},         {"premium", death->premium},   {"score", death->score},
                           {"distance", death->distance}};
    } else {
        // An explicit null keeps the key in the report for a run without a death. The race keys,
        // by contrast, are left out when there was no race.
        report["death"] = nullptr;
    }
    report["multiplier"] = multiplier;
    report["rank"] = rank;
    report["speed"] = speed;
    report["lane"] = lane;
    report["laneChanges"] = laneChanges;
    report["jumps"] = jumps;
    report["slides"] = slides;
    report["segmentsLaid"] = segmentsLaid;
    if (raced) {
        report["bestRunScore"] = bestRunScore;
        // Made as an array from the start, so a race without samples is written as [] and not as
        // null.
        nlohmann::ordered_json samples = nlohmann::ordered_json::array();
        for (const RaceSample& sample : race)
            samples.push_back({{"frame", sample.frame},
                               {"player", sample.playerDistance},
                               {"ghost", sample.ghostDistance},
                               {"lead", sample.lead()},
                               {"ghostFinished", sample.ghostFinished}});
        report["race"] = std::move(samples);
    }
    report["frames"] = frames;
    report["simulatedSeconds"] = simulatedSeconds;
    report["wallSeconds"] = wallSeconds;
    report["simulationSpeed"] = simulationSpeed;
    return report.dump(2) + "\n";
}

engine::Result<HeadlessRunResult> RunHeadless(const HeadlessRunOptions& options) {
    HeadlessRunResult result;
    // The clock is static and outlives any one world, so it is set back before a new one is made.
    engine::Time::Reset();
    engine::World world;
    engine::Engine engine(world);

    if (auto loaded = content::ContentLibrary::Instance().Ensure(world, options.contentFolder); !loaded)
        return engine::Failure(loaded.error());

    // The same game scene the window shows, begun on its first frame with the seed.
    auto services = std::make_shared<LocalRunServices>();
    world.SetBuildList({MainScene::Recipe({services, nullptr, options.seed, false})});
    if (!world.LoadSceneNow("Main")) return engine::Failure("the scene \"Main\" could not be built");
    if (options.raceBest) {
        if (auto made = PlayTheBestRun(world, engine, options, *services); !made) return engine::Failure(made.error());
        result.raced = true;
        // The best run was played in this same world, before the callbacks and counters below are
        // set up, so its frames and segments are not in the result.
        result.bestRunScore = services->best->score();
        if (!StartTheRace(world)) return engine::Failure("the race did not start from the loadout");
    } else if (!MainScene::StartRun(world)) {
        // The player's way in: the run button of the loadout.
        return engine::Failure("the run did not start from the loadout");
    }
    // The ghost may be missing and is tested at each use; the track and the runner are required,
    // because the code below works with them as references.
    const GhostRunner* ghost = world.FindObjectOfType<GhostRunner>(true);
    TrackManager* trackFound = world.FindObjectOfType<TrackManager>(true);
    CharacterInputController* controllerFound = world.FindObjectOfType<CharacterInputController>(true);
    if (!trackFound || !controllerFound || !trackFound->m_CurrentThemeData || !trackFound->QuillanCharacter)
        return engine::Failure("the content has no theme \"Day\" or no hero \"Quillan\"");
    TrackManager& track = *trackFound;
    CharacterInputController& controller = *controllerFound;
    // Counts segments from this point on. A negative x scale marks one that was laid mirrored.
    track.newSegmentCreated = [&](TrackSegment& segment) {
        ++result.segmentsLaid;
        result.laid.push_back({segment.gameObject().name(), segment.transform().localScale().x < 0.0f});
    };
    // Counts segments the runner has moved off. Those still kept behind the runner are taken away
    // at the end to get the number removed.
    int segmentsLeft = 0;
    track.currentSegementChanged = [&](TrackSegment&) { ++segmentsLeft; };

    // The player's hands go through the engine's input, as the window's would.
    engine::InputSystem& inputSystem = world.System<engine::InputSystem>();
    const float screenWidth = static_cast<float>(inputSystem.screenWidth());
    constexpr int k_Finger = 1;
    size_t next = 0;
    SwipeInProgress swipe;
    engine::KeyCode heldKey = engine::KeyCode::None;
    const int frames = static_cast<int>(std::ceil(options.seconds / options.frameSeconds));
    float lastZ = controller.transform().position().z;
    // The script's next key or swipe, the way fingers would give it.
    auto playScript = [&](float now) {
        // A key pressed in one call is let go at the start of the next, so each press lasts one
        // step. Afterwards the same call may already begin the next entry.
        if (heldKey != engine::KeyCode::None) {
            inputSystem.PushKey(heldKey, false);
            heldKey = engine::KeyCode::None;
        }
        if (swipe.frame >= 0) {
            ++swipe.frame;
            // Each frame moves the finger on by a twentieth of the width: with a width of 400 it
            // is 20 and then 40 away from the start while moving, and 60 at the lift.
            const glm::vec2 at = swipe.start + swipe.direction * (screenWidth * 0.05f * static_cast<float>(swipe.frame));
            inputSystem.PushTouch(k_Finger, at, swipe.frame < 3 ? engine::TouchPhase::Moved : engine::TouchPhase::Ended);
            // The next entry has to wait for a later call, since this branch excludes the one that
            // starts entries. Entries that fall due during a swipe are late, not lost.
            if (swipe.frame == 3) swipe.frame = -1;
        } else if (heldKey == engine::KeyCode::None && next < options.script.size() && options.script[next].time <= now) {
            const std::string& action = options.script[next++].action;
            if (action == "left") heldKey = engine::KeyCode::LeftArrow;
            else if (action == "right") heldKey = engine::KeyCode::RightArrow;
            else if (action == "up") heldKey = engine::KeyCode::UpArrow;
            else if (action == "down") heldKey = engine::KeyCode::DownArrow;
            // An action that set no key is a swipe. The last case below takes whatever is left as
            // a swipe down, which holds for the names ParseScript accepts.
            if (heldKey != engine::KeyCode::None) {
                inputSystem.PushKey(heldKey, true);
            } else {
                swipe.start = {screenWidth * 0.5f, 480.0f};
                swipe.direction = action == "swipe-left"    ? glm::vec2(-1, 0)
                                  : action == "swipe-right" ? glm::vec2(1, 0)
                                  : action == "swipe-up"    ? glm::vec2(0, 1)
                                                            : glm::vec2(0, -1);
                swipe.frame = 0;
                inputSystem.PushTouch(k_Finger, swipe.start, engine::TouchPhase::Began);
            }
        }
    };
    std::optional<AutoplayBot> bot;
    // With the bot playing, the script is not read at all.
    if (options.autoplay) bot.emplace(track, controller, inputSystem);
    // Starting at zero means the lives handed out when the run begins are no hit, and a count
    // still at zero before that is no death.
    int livesBefore = 0;
    int powerupsBefore = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    int frame = 0;
    for (; frame < frames; ++frame) {
        // Worked out from the frame number rather than summed up, so rounding errors don't pile
        // up. With frames of 0.02 s, an entry at 0.05 plays on frame 3, at 0.06.
        const float now = static_cast<float>(frame) * options.frameSeconds;
        // Taken before the step so that the checks after it see only the change. A second jump
        // that begins in the same step the first one ends is not counted apart.
        const bool wasJumping = controller.isJumping(), wasSliding = controller.isSliding();
        const int laneBefore = controller.currentLane();

        if (bot)
            bot->BeforeFrame();
        else
            playScript(now);
        engine.Step(options.frameSeconds);
        // The run begins on the first frame, which also clears the switch.
        if (frame == 0 && options.passThroughObstacles) controller.CheatInvincible(true);

        // Frames are counted from 1 here, so an interval of 60 samples frames 60, 120 and so on.
        // The test for more than zero also keeps the remainder from dividing by zero.
        if (result.raced && ghost && ghost->isRacing() && options.raceReportEvery > 0 &&
            (frame + 1) % options.raceReportEvery == 0)
            result.race.push_back({frame + 1, track.worldDistance(), ghost->ghostDistance(), ghost->hasFinished()});

        if (controller.isJumping() && !wasJumping) ++result.jumps;
        if (controller.isSliding() && !wasSliding) ++result.slides;
        if (controller.currentLane() != laneBefore) ++result.laneChanges;
        const glm::vec3 runner = controller.transform().position();
        // A drop of more than 1 in z within a frame is taken as the world being moved back to the
        // origin: from 100.2 to 0.4 counts, from 5.0 to 4.5 does not.
        if (runner.z < lastZ - 1.0f) ++result.originShifts;
        lastZ = runner.z;
        result.largestRunnerDistanceFromOrigin = std::max(result.largestRunnerDistanceFromOrigin, glm::length(runner));

        // A life less is a hit; the last one ends the run.
        const int lives = controller.currentLife();
        // Going from 3 lives to 1 in a frame adds two hits; a life gained takes none away.
        if (lives < livesBefore) result.hits += livesBefore - lives;
        const int powerups = static_cast<int>(controller.consumables().size());
        // Only a growing count is noticed, so a power-up that starts in the frame another one ends
        // is not counted.
        if (powerups > powerupsBefore) result.powerupsUsed += powerups - powerupsBefore;
        powerupsBefore = powerups;
        if (track.isLoaded && livesBefore > 0 && lives <= 0) {
            result.died = true;
            livesBefore = lives;
            // The break skips the loop's own increment, so the step just played is added here: a
            // death at index 99 gives 100 frames.
            ++frame;
            break;
        }
        livesBefore = lives;
    }
    // Covers the loop alone, without loading the content, the best run or the steps after the run.
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    result.frames = frame;
    result.simulatedSeconds = static_cast<double>(frame) * options.frameSeconds;
    // 60 simulated seconds in half a second of real time give 120; with no measurable time the
    // speed is 0.
    result.simulationSpeed = result.wallSeconds > 0.0 ? result.simulatedSeconds / result.wallSeconds : 0.0;

    result.distance = track.worldDistance();
    result.score = track.score();
    result.multiplier = track.multiplier();
    result.rank = services->rank();
    result.speed = track.speed();
    result.liveSegments = static_cast<int>(track.segments().size());
    // With 12 segments left behind and 3 of them still kept, 9 were removed.
    result.segmentsRemoved = segmentsLeft - static_cast<int>(track.pastSegments().size());
    result.lane = controller.currentLane();
    result.coins = controller.coins();
    result.premium = controller.premium();
    result.lives = controller.currentLife();
    // The record is copied before the steps below move the game on towards the results.
    if (result.died)
        if (const CharacterCollider* collider = controller.characterCollider.Get()) result.death = ReadDeath(*collider);
    if (result.died) DeclineTheSecondChance(world, engine, options.frameSeconds);
    // Ends the run only after the figures above are read; one last step lets the world act on it
    // before it is torn down on return.
    track.End();
    engine.Step(options.frameSeconds);
    return result;
}

}  // namespace game::scenes
