// Runs the autoplay bot plays are recorded and played again from their logs on a fresh world:
// the replay follows the run frame by frame and comes to the same figures; a log that does
// not fit the game is refused rather than played.

#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "game/Characters/CharacterInputController.h"
#include "game/Replay/RunReplayer.h"
#include "game/Tracks/TrackManager.h"

using game::CharacterInputController;
using game::RunLog;
using game::RunReplayer;
using game::TrackManager;

namespace {

// What a frame of a run looks like from outside.
struct Frame {
    uint32_t frame = 0;
    int32_t score = 0;
    float distance = 0.0f;
    int coins = 0;
    int lives = 0;
    int lane = 0;
    glm::vec3 runner{0.0f};

    bool operator==(const Frame&) const = default;
};

RunReplayer::FrameObserver Trace(std::vector<Frame>& frames) {
    return [&frames](uint32_t frame, const TrackManager& track, const CharacterInputController& runner) {
        frames.push_back({frame, track.score(), track.worldDistance(), runner.coins(), runner.currentLife(),
                          runner.currentLane(), runner.characterCollider->transform().position()});
    };
}

// The first frame two traces part, or -1.
int FirstDifference(const std::vector<Frame>& a, const std::vector<Frame>& b) {
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (!(a[i] == b[i])) return static_cast<int>(i);
    return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

}  // namespace

TEST(RunReplay, ABotsRunReplaysFrameByFrame) {
    for (uint32_t seed : {7u, 2024u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<Frame> played;
        auto recorded = RunReplayer::RecordAutoplay({seed, 60 * 60}, Trace(played));
        ASSERT_TRUE(recorded) << recorded.error();
        const RunLog& log = recorded.value();
        EXPECT_EQ(log.seed, seed);
        EXPECT_EQ(log.gameVersion, RunReplayer::GameVersion());
        EXPECT_GT(log.inputs.size(), 10u) << "the bot hardly played";
        EXPECT_GT(log.figures.score, 0);

        // Through the binary form, as the server gets it.
        auto read = RunLog::Read(log.Write());
        ASSERT_TRUE(read) << read.error();
        std::vector<Frame> replayed;
        auto outcome = RunReplayer::Replay(read.value(), {}, Trace(replayed));
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(outcome.value().figures, log.figures);
        EXPECT_EQ(FirstDifference(played, replayed), -1);
    }
}

TEST(RunReplay, ASecondChanceIsTakenAtItsFrame) {
    // A bot too slow to dodge loses its lives, and two and a half seconds later goes on once.
    std::vector<Frame> played;
    auto recorded = RunReplayer::RecordAutoplay({3, 60 * 60 * 3, 150, 40}, Trace(played));
    ASSERT_TRUE(recorded) << recorded.error();
    const RunLog& log = recorded.value();
    ASSERT_TRUE(log.secondChanceFrame) << "the slow bot kept its lives";
    EXPECT_EQ(played.back().lives, 0) << "the continued run did not end on its last life";
    std::vector<Frame> replayed;
    auto outcome = RunReplayer::Replay(log, {}, Trace(replayed));
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome.value().figures, log.figures);
    EXPECT_EQ(FirstDifference(played, replayed), -1);
    // Without it, the replay ends at the first last life, short of the recorded run.
    RunLog without = log;
    without.secondChanceFrame.reset();
    auto shorter = RunReplayer::Replay(without);
    ASSERT_TRUE(shorter) << shorter.error();
    EXPECT_TRUE(shorter.value().died);
    EXPECT_LT(shorter.value().figures.frames, log.figures.frames);
}

TEST(RunReplay, APauseAddsNoFramesToTheRun) {
    std::vector<Frame> played;
    game::AutoplayRecording run{5, 60 * 20};
    run.pauseAtFrame = 400;
    run.pauseFrames = 300;
    auto recorded = RunReplayer::RecordAutoplay(run, Trace(played));
    ASSERT_TRUE(recorded) << recorded.error();
    EXPECT_EQ(recorded.value().figures.frames, 60u * 20u);
    // The frames the game stood still in show the run as it was; the replay has none of them.
    std::vector<Frame> going;
    for (const Frame& frame : played)
        if (going.empty() || frame.frame != going.back().frame) going.push_back(frame);
    EXPECT_EQ(played.size(), going.size() + 300u);
    std::vector<Frame> replayed;
    ASSERT_TRUE(RunReplayer::Replay(recorded.value(), {}, Trace(replayed)));
    EXPECT_EQ(FirstDifference(going, replayed), -1);
}

// A game that stalls before its run (as after loading) drops the physics steps it cannot catch
// up: the log says where the steps fall from the engine's own count, and the replay follows.
TEST(RunReplay, ARunBegunAfterAStallReplaysFrameByFrame) {
    std::vector<Frame> played;
    game::AutoplayRecording run{13, 60 * 30};
    run.stallBeforeRun = 0.37f;  // 18.5 steps' worth; 8 run
    auto recorded = RunReplayer::RecordAutoplay(run, Trace(played));
    ASSERT_TRUE(recorded) << recorded.error();
    EXPECT_EQ(recorded.value().fixedStepPhase, 0.0f);
    std::vector<Frame> replayed;
    auto outcome = RunReplayer::Replay(recorded.value(), {}, Trace(replayed));
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome.value().figures, recorded.value().figures);
    EXPECT_EQ(FirstDifference(played, replayed), -1);
}

TEST(RunReplay, OneMoveChangedTakesTheRunElsewhere) {
    std::vector<Frame> played;
    auto recorded = RunReplayer::RecordAutoplay({11, 60 * 30}, Trace(played));
    ASSERT_TRUE(recorded) << recorded.error();
    RunLog changed = recorded.value();
    ASSERT_FALSE(changed.inputs.empty());
    game::RunInput& first = changed.inputs.front();
    first.action = first.action == game::RunAction::LEFT    ? game::RunAction::RIGHT
                   : first.action == game::RunAction::RIGHT ? game::RunAction::LEFT
                   : first.action == game::RunAction::JUMP  ? game::RunAction::SLIDE
                                                            : game::RunAction::JUMP;
    std::vector<Frame> replayed;
    ASSERT_TRUE(RunReplayer::Replay(changed, {}, Trace(replayed)));
    const int parted = FirstDifference(played, replayed);
    EXPECT_GE(parted, 0) << "the changed move made no difference";
    EXPECT_GE(parted, static_cast<int>(first.frame)) << "the runs parted before the changed move";
}

TEST(RunReplay, LogsThatDoNotFitTheGameAreRefused) {
    RunLog base;
    base.theme = "Day";
    base.character = "Quillan";
    base.figures.frames = 60;
    struct Case {
        const char* what;
        RunLog log;
        game::ReplayLimits limits;
        const char* reason;
    };
    RunLog theme = base;
    theme.theme = "Moon";
    RunLog character = base;
    character.character = "Nobody";
    RunLog longRun = base;
    longRun.figures.frames = 60 * 60 * 60;
    game::ReplayLimits tenMinutes;
    tenMinutes.maxFrames = 60 * 60 * 10;
    const std::vector<Case> cases{
        {"unknown theme", theme, {}, "no theme"},
        {"unknown character", character, {}, "no character"},
        {"longer than allowed", longRun, tenMinutes, "more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto outcome = RunReplayer::Replay(c.log, c.limits);
        ASSERT_FALSE(outcome);
        EXPECT_NE(outcome.error().find(c.reason), std::string::npos) << outcome.error();
    }
}
