/*
 * Steps whole runs of the track manager frame by frame and checks the countdown, speed, score,
 * laid segments, clouds, origin shifts, continuation and teardown. A test usually sets its theme,
 * services or callbacks first, then begins the run, lets the countdown pass and steps on at 60
 * frames a second. Themes and accessories have to be in place before the run begins, because that
 * is when they are read. Results are taken from the manager, from the local services that record
 * what they were told, and from the global shader values.
 */
#include "TrackFixture.h"

#include <cmath>
#include <cstring>
#include <set>

#include "engine/log/Log.h"
#include "engine/render/ShaderGlobals.h"

#include "game/Characters/CharacterInputController.h"
#include "game/Consumable/Types/CoinMagnet.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Tracks/ProfileRunServices.h"
#include "game/Tracks/TrackManager.h"
#include "platform/tamper/TamperGuard.h"

using namespace game;

namespace {

// Track seed 11, with the run not yet begun, so that a test can still swap the theme, the services
// or the callbacks before calling BeginRun.
struct TrackManagerTest : RunFixture {
    TrackManagerTest() : RunFixture(11, false) {}

    // Frames until the countdown is over; returns how many it took.
    int RunCountdown() {
        int frames = 0;
        // The limit of 1000 frames, about 17 seconds, turns a countdown that never ends into a
        // failed check instead of a hung test.
        while (!track().isMoving() && frames < 1000) {
            Frames(1);
            ++frames;
        }
        return frames;
    }

    // A theme of test segments, one zone per list of lengths.
    ThemeData TestTheme(const std::vector<std::pair<int, std::vector<float>>>& zones) {
        ThemeData theme;
        theme.themeName = "Test";
        // Counts across all zones, so each template gets its own name in the registry. Zones of
        // {10} and {10, 12} give Z0 for the first, and Z1 and Z2 for the second, even though two
        // of them have the same length.
        int made = 0;
        for (const auto& [length, segmentLengths] : zones) {
            ThemeZone zone;
            zone.length = length;
            for (float segmentLength : segmentLengths)
                zone.prefabList.push_back(
                    &SegmentTemplate("Z" + std::to_string(made++), {{0, 0, 0}, {0, 0, segmentLength}}));
            theme.zones.push_back(zone);
        }
        return theme;
    }
};

}  // namespace

TEST_F(TrackManagerTest, AFreshRunStartsAtRestWithTheTrackLaidAndCountsDownFromFive) {
    BeginRun();
    EXPECT_TRUE(track().isLoaded);
    EXPECT_EQ(TrackManager::instance(), &track());
    EXPECT_EQ(track().worldDistance(), 0.0f);
    EXPECT_EQ(track().score().Get(), 0);
    // The runner starts some way into the first segment, yet the distance run is still zero: the
    // two are counted separately.
    EXPECT_EQ(track().currentSegmentDistance(), TrackManager::k_StartingSegmentDistance);
    EXPECT_EQ(runner().currentLife(), runner().maxLife);
    EXPECT_EQ(runner().currentLane(), 1);
    ASSERT_TRUE(track().newChar);
    EXPECT_EQ(track().newChar->parent(), &run.characterCollider->gameObject());
    EXPECT_EQ(run.mainCamera->parent(), &runner().gameObject());

    EXPECT_EQ(track().timeToStart(), TrackManager::k_CountdownToStartLength);
    // The track is laid by the manager's frame update, so one frame has to pass before the ten
    // segments can be counted.
    Frames(1);
    EXPECT_EQ(track().segments().size(), 10u);
    EXPECT_EQ(track().safeSegmentsLeft(), 0);

    // The countdown: 5 units at 1.5 a second, about 3.33 seconds; nothing moves meanwhile.
    const int frames = RunCountdown();
    // 5 / 1.5 is 3.33 s, or 200 frames. The frame stepped above is not in the count, and the two
    // frames of tolerance allow for it.
    EXPECT_NEAR(frames / 60.0f, 5.0f / 1.5f, 2.0f / 60.0f);
    // -1 marks that no countdown is running, as distinct from a countdown that has reached zero.
    EXPECT_EQ(track().timeToStart(), -1.0f);
    EXPECT_EQ(track().speed(), track().minSpeed);
    EXPECT_EQ(track().worldDistance(), 0.0f);
    EXPECT_EQ(track().score().Get(), 0);
    EXPECT_TRUE(runner().isRunning());
    EXPECT_EQ(runner().character->animator->currentStateName(), "runStart");
    EXPECT_EQ(services.runStarts, 1);
    EXPECT_EQ(services.lastGameStart.at("theme"), AnalyticsValue("Day"));
    EXPECT_EQ(services.lastGameStart.at("character"), AnalyticsValue("Quillan"));
    EXPECT_EQ(services.lastGameStart.at("Headaccessory"), AnalyticsValue("none"));
}

TEST_F(TrackManagerTest, SegmentsJoinEndToStartAndTheFirstStartsAtTheManager) {
    track().transform().SetPosition({0, 0, 0});
    BeginRun();
    Frames(1);
    const auto& segments = track().segments();
    glm::vec3 pos, end;
    glm::quat rot;
    // GetPointAt takes a fraction of the path, 0 for the start and 1 for the end, and gives the
    // point in world space, so ends of different segments can be compared directly.
    segments.front()->GetPointAt(0.0f, pos, rot);
    EXPECT_NEAR(glm::length(pos - track().transform().position()), 0.0f, 1e-4f);
    int mirrored = 0;
    for (size_t i = 1; i < segments.size(); ++i) {
        segments[i - 1]->GetPointAt(1.0f, end, rot);
        segments[i]->GetPointAt(0.0f, pos, rot);
        EXPECT_NEAR(glm::length(pos - end), 0.0f, 1e-3f) << "segment " << i;
        if (segments[i]->transform().localScale().x < 0.0f) {
            ++mirrored;
            // A mirrored segment has a negative x scale, and its object root is flipped a second
            // time. The two signs cancel, so what stands on the segment is not shown mirrored.
            EXPECT_EQ(segments[i]->objectRoot->transform().localScale(), glm::vec3(-1, 1, 1));
        }
        EXPECT_EQ(segments[i]->manager.Get(), &track());
    }
    // Nine segments are looked at, and both kinds have to occur. The choice is random but the
    // track is seeded, so the outcome is the same each time.
    EXPECT_GT(mirrored, 0);
    EXPECT_LT(mirrored, 9);
}

TEST_F(TrackManagerTest, SpeedRisesToItsMaximumInTwentyFiveSecondsAndTheMultiplierWithIt) {
    BeginRun();
    RunCountdown();
    struct Sample {
        float seconds;
        // Each sample lies just past a threshold. The speed is 5 + 0.2 per second, so 7 s gives
        // 6.4 and multiplier 2, 13 s gives 7.6 and 3, and 19 s gives 8.8 and 4.
        int multiplier;
    };
    // 1 at speed 5, 2 from 6.25, 3 from 7.5, 4 from 8.75, 5 at 10.
    const Sample samples[] = {{1.0f, 1}, {7.0f, 2}, {13.0f, 3}, {19.0f, 4}, {25.5f, 5}};
    // Runs on across the samples, because the times in the table are measured from the end of the
    // countdown and not from the sample before.
    float elapsed = 0.0f;
    for (const Sample& sample : samples) {
        while (elapsed < sample.seconds) {
            Frames(1);
            elapsed += 1.0f / 60.0f;
        }
        EXPECT_EQ(track().multiplier(), sample.multiplier) << "after " << sample.seconds << " s";
        EXPECT_NEAR(track().speed(), std::min(10.0f, 5.0f + 0.2f * elapsed), 0.05f);
    }
    // Exact equality: the speed has to be held at the maximum, not merely come near it or creep
    // past it.
    EXPECT_EQ(track().speed(), track().maxSpeed);
    EXPECT_FLOAT_EQ(track().speedRatio(), 1.0f);
    EXPECT_FLOAT_EQ(services.lastSpeedRatio, 1.0f);
}

TEST_F(TrackManagerTest, ScoreIsWholeUnitsOfDistanceTimesTheMultiplierAndFractionsCarryOver) {
    BeginRun();
    RunCountdown();
    Frames(60);  // one second at speed 5 to 5.2, multiplier 1
    EXPECT_NEAR(track().worldDistance(), 5.1f, 0.05f);
    // With multiplier 1 the score is the whole part of the distance, so 5.1 units give 5. The
    // small addition keeps a distance that rounding left just under a whole number from counting
    // one too few.
    EXPECT_EQ(track().score().Get(), static_cast<int>(std::floor(track().worldDistance() + 1e-3f)));

    // Modifiers are applied in turn to the multiplier that the speed gives. At three seconds the
    // speed is 5.6, still below 6.25, so the base stays 1 and the result is 2.
    track().modifyMultiply.push_back([](int32_t m) { return m * 2; });
    const int32_t before = track().score();
    const float distanceBefore = track().worldDistance();
    Frames(120);
    const float run = track().worldDistance() - distanceBefore;
    // About 10.8 units are run here, worth 21 or 22 points. The tolerance of 2 covers the
    // fractions carried in and out of the measured stretch.
    EXPECT_NEAR(track().score() - before, 2.0f * run, 2.0f) << "the doubled multiplier counts";
    EXPECT_EQ(track().multiplier(), 2);
}

TEST_F(TrackManagerTest, AMemoryEditorThatFindsTheScoreCannotChangeIt) {
    // The guard is one object shared by the whole process, so it is reset before the test to drop
    // earlier reports and again at the end so that this edit does not reach later tests.
    platform::TamperGuard::Instance().Reset();
    BeginRun();
    RunCountdown();
    // Twelve seconds cover about 74 units: some 35 at multiplier 1 and the other 39 at multiplier
    // 2, which makes a score near 113.
    Frames(60 * 12);
    runner().StopMoving();
    const int32_t score = track().score();
    ASSERT_GT(score, 100);

    // What a memory editor does: find the score among the manager's bytes and raise it.
    auto* bytes = reinterpret_cast<unsigned char*>(&track());
    int found = 0;
    // Looks at each aligned position within the manager object itself; memory it merely points to
    // is not searched. Copying the bytes out and back avoids reading them through a pointer of the
    // wrong type.
    for (size_t at = 0; at + sizeof(int32_t) <= sizeof(TrackManager); at += alignof(int32_t)) {
        int32_t value;
        std::memcpy(&value, bytes + at, sizeof value);
        if (value != score) continue;
        const int32_t raised = score + 100000;
        std::memcpy(bytes + at, &raised, sizeof raised);
        ++found;
    }
    ASSERT_GT(found, 0) << "the editor finds a copy to change";

    // Each matching plain value has just been raised by 100000, so the old score can come back
    // only if it is kept in some other form as well.
    EXPECT_EQ(track().score().Get(), score) << "the run keeps the score it counted";
    EXPECT_FALSE(platform::TamperGuard::Instance().Check()) << "and the guard hears of the edit";
    platform::TamperGuard::Instance().Reset();
}

TEST_F(TrackManagerTest, TheWorldShiftsBackWithoutJumpsInDistanceScoreOrPlaceOnTheSegment) {
    BeginRun();
    RunCountdown();
    int shifts = 0;
    float lastDistance = track().worldDistance();
    glm::vec3 lastRunner = runner().transform().position();
    for (int frame = 0; frame < 60 * 40; ++frame) {
        // Taken before the frame, so that it can be compared with the distance covered in that
        // frame.
        const float speed = track().speed();
        Frames(1);
        const float step = track().worldDistance() - lastDistance;
        EXPECT_NEAR(step, speed / 60.0f, 1e-3f);
        const glm::vec3 now = runner().transform().position();
        // At full speed a frame moves the runner about 0.17 units, so a move of more than 1 can
        // only be the world being shifted back to the origin.
        if (glm::length(now - lastRunner) > 1.0f) {
            ++shifts;
            // The shift comes once the runner is 100 units out. The position from the frame before
            // may lie slightly beyond that, and the half unit leaves room for it.
            EXPECT_LE(glm::length(lastRunner), 100.5f);
            EXPECT_LT(glm::length(now), 1.0f) << "after a shift the runner is back near the origin";
            // The track moved with it: the runner is still on the path of its segment.
            glm::vec3 pos;
            glm::quat rot;
            track().currentSegment()->GetPointAtInWorldUnit(track().currentSegmentDistance(), pos, rot);
            EXPECT_NEAR(glm::length(pos - now), 0.0f, 1e-4f);
        }
        EXPECT_LE(glm::length(now), 101.0f);
        lastRunner = now;
        lastDistance = track().worldDistance();
    }
    // Forty seconds cover 187.5 units while speeding up and 150 more at full speed, about 337 in
    // all, which is enough for three shifts of 100.
    EXPECT_GE(shifts, 2);
    // Segments still join after the shifts.
    const auto& segments = track().segments();
    for (size_t i = 1; i < segments.size(); ++i) {
        glm::vec3 end, start;
        glm::quat rot;
        segments[i - 1]->GetPointAt(1.0f, end, rot);
        segments[i]->GetPointAt(0.0f, start, rot);
        EXPECT_NEAR(glm::length(start - end), 0.0f, 1e-3f);
    }
}

TEST_F(TrackManagerTest, PastSegmentsGoOnceTheirEndIsThirtyUnitsBehindAndTheRankRisesEveryThreeHundred) {
    int changes = 0;
    // Set before the run begins, so segment changes are counted from the very start.
    track().currentSegementChanged = [&](TrackSegment&) { ++changes; };
    BeginRun();
    RunCountdown();
    std::vector<int> rankAt;
    while (track().worldDistance() < 620.0f) {
        Frames(1);
        const float runnerZ = runner().transform().position().z;
        // Measured from each past segment's far end, the end the runner left it by.
        for (const auto& past : track().pastSegments()) {
            glm::vec3 end;
            glm::quat rot;
            past->GetPointAt(1.0f, end, rot);
            // The removal distance is negative, since it lies behind the runner. The extra half
            // unit allows for the frame in which a segment passes the limit, when the runner moves
            // at most 0.17 units.
            EXPECT_GE(end.z - runnerZ, TrackManager::k_SegmentRemovalDistance - 0.5f);
        }
        // Nine is allowed because the runner may leave a segment in the same frame, after the
        // refill; the next frame brings the count back to ten.
        EXPECT_GE(track().segments().size(), 9u) << "kept at ten, refilled at the start of each frame";
        // The two windows leave a gap around 300, so the exact frame of the rise does not matter.
        // Each is one unit wide, several frames of travel, and so cannot be stepped over.
        if (track().worldDistance() > 299.0f && track().worldDistance() < 300.0f) { EXPECT_EQ(services.rank(), 0); }
        if (track().worldDistance() > 301.0f && track().worldDistance() < 302.0f) { EXPECT_EQ(services.rank(), 1); }
    }
    EXPECT_EQ(services.rank(), 2);
    EXPECT_EQ(services.lastLevelUp, 2);
    // One save for each rank gained, at 300 and at 600 units, and none in between.
    EXPECT_EQ(services.saves, 2);
    EXPECT_GT(changes, 10);
    EXPECT_LE(track().pastSegments().size(), 3u);
}

TEST_F(TrackManagerTest, AContinuationKeepsScoreAndDistanceRestartsTheSpeedAndBlinks) {
    BeginRun();
    RunCountdown();
    Frames(600);
    const int32_t score = track().score();
    const float distance = track().worldDistance();
    // Ten seconds bring the speed to about 7. Checking this first gives meaning to the later check
    // that the continuation starts again at the minimum.
    ASSERT_GT(track().speed(), 6.0f);

    runner().StopMoving();
    // Has to be set before the run begins, since it makes Begin carry on with the old score and
    // distance instead of clearing them.
    track().SetRerun(true);
    BeginRun();
    RunCountdown();
    EXPECT_EQ(track().score().Get(), score);
    EXPECT_NEAR(track().worldDistance(), distance, 0.2f);
    EXPECT_EQ(track().speed(), track().minSpeed);
    EXPECT_TRUE(run.characterCollider->invincible());
    // A set keeps each value once, so half a second of flashing must leave exactly 0 and 1, with
    // no value in between.
    std::set<float> blink;
    for (int frame = 0; frame < 30; ++frame) {
        Frames(1);
        blink.insert(engine::ShaderGlobals::GetGlobalFloat("_BlinkingValue"));
    }
    EXPECT_EQ(blink, (std::set<float>{0.0f, 1.0f})) << "the runner's materials flash about every 0.1 s";
    EXPECT_FLOAT_EQ(engine::ShaderGlobals::GetGlobalFloat("_CurveStrength"), 0.01f) << "the world curve";
    // Together with the 30 frames above this makes 115, just short of the 120 in two seconds. Ten
    // more make 125, just past them.
    Frames(85);
    EXPECT_TRUE(run.characterCollider->invincible());
    Frames(10);
    EXPECT_FALSE(run.characterCollider->invincible()) << "two seconds of invincibility";
    EXPECT_EQ(run.characterCollider->blinkingValue(), 0.0f);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalFloat("_BlinkingValue"), 0.0f);
}

// A run that ends on a bend leaves the runner turned; the camera that followed it must come
// back as it was, or every later run is watched from askew.
TEST_F(TrackManagerTest, EndPutsTheCameraBackTurnedAsItWas) {
    const glm::quat cameraTurn = run.mainCamera->transform().rotation();
    BeginRun();
    RunCountdown();
    Frames(30);
    // The camera hangs under the runner during a run, so turning the runner turns the camera with
    // it.
    runner().transform().SetRotation(glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
    runner().StopMoving();
    track().End();
    Frames(1);
    const glm::quat now = run.mainCamera->transform().rotation();
    // A quaternion and its negative describe the same turn, hence the absolute value. A camera
    // left 30 degrees askew would give cos 15, about 0.966, and fail.
    EXPECT_NEAR(std::abs(glm::dot(now, cameraTurn)), 1.0f, 1e-5f);
}

TEST_F(TrackManagerTest, EndTearsTheRunDown) {
    const glm::vec3 cameraAt = run.mainCamera->transform().position();
    BeginRun();
    RunCountdown();
    Frames(300);
    // Copies the handles, because the manager's own list does not outlast the teardown. A handle
    // reads as null once its object is destroyed, so it can still be asked afterwards.
    std::vector<engine::Handle<TrackSegment>> segments = track().segments();
    engine::Handle<engine::GameObject> hero = track().newChar;
    runner().StopMoving();  // the last hit stopped the world
    track().End();
    Frames(1);
    for (const auto& segment : segments) EXPECT_TRUE(OutOfPlay(segment));
    // The segments may go back to a pool, but the character has to be destroyed.
    EXPECT_FALSE(hero);
    EXPECT_FALSE(track().gameObject().activeSelf());
    EXPECT_FALSE(runner().gameObject().activeSelf());
    EXPECT_EQ(run.mainCamera->parent(), nullptr);
    EXPECT_EQ(run.mainCamera->transform().position(), cameraAt);
    EXPECT_EQ(run.parallaxRoot->children().size(), 0u);
    EXPECT_EQ(track().liveCloudCount(), 0);

    // The next fresh run starts over.
    EXPECT_TRUE(services.returnedConsumables.empty()) << "nothing was carried";
    BeginRun();
    Frames(1);
    EXPECT_EQ(track().segments().size(), 10u);
    EXPECT_EQ(track().worldDistance(), 0.0f);
}

TEST_F(TrackManagerTest, ZonesDrawTheirTemplatesWithoutRepeatsAndFollowInACircle) {
    ThemeData theme = TestTheme({{100, {10.0f}}, {50, {10.0f, 12.0f}}, {30, {14.0f, 16.0f, 18.0f}}});
    // The manager keeps a pointer to this local theme, so the theme has to live for as long as
    // frames are stepped. It is set before BeginRun, which starts laying from it.
    track().m_CurrentThemeData = &theme;
    BeginRun();
    Frames(1);

    // Lengths differ within each zone, so the length tells which template a segment came from.
    // Zones 0 and 1 both have a 10, which is why the zone is recorded too.
    auto templateOf = [](const TrackSegment& segment) { return segment.worldLength(); };
    std::vector<std::pair<int, float>> laid;  // zone and segment length of each placement
    // Set after the first ten segments are down, so the list begins with the first segment added
    // during the run, which still belongs to zone 0.
    track().newSegmentCreated = [&](TrackSegment& segment) { laid.emplace_back(track().currentZone(), templateOf(segment)); };
    RunCountdown();
    while (laid.size() < 80) Frames(1);
    for (size_t i = 0; i < laid.size(); ++i) {
        const auto [zone, length] = laid[i];
        if (zone == 0) { EXPECT_EQ(length, 10.0f) << "a single template every time"; }
        if (zone == 1) { EXPECT_TRUE(length == 10.0f || length == 12.0f); }
        if (zone == 2) { EXPECT_GE(length, 14.0f); }
        // Two neighbors of equal length are allowed across a zone border, as zone 1 may open with
        // a 10 right after zone 0. Zone 0 itself has one template and cannot avoid repeating it.
        if (i > 0 && laid[i - 1].first == zone && zone != 0) { EXPECT_NE(laid[i - 1].second, length) << "no repeat within a zone"; }
    }
    // Every zone came, and the first followed the last.
    std::vector<int> order;
    for (const auto& [zone, length] : laid)
        if (order.empty() || order.back() != zone) order.push_back(zone);
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ((std::vector<int>(order.begin(), order.begin() + 4)), (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(TrackManagerTest, AZoneIsLeftAtTheFirstPlacementAfterItsLength) {
    ThemeData theme = TestTheme({{100, {10.0f}}, {100, {20.0f}}});
    track().m_CurrentThemeData = &theme;
    BeginRun();
    Frames(1);
    RunCountdown();
    // 10 segments of 10 units lie ahead; the zone changes with the first placement after
    // 100 units were run in it.
    float zoneChangeAt = -1.0f;
    track().newSegmentCreated = [&](TrackSegment& segment) {
        // Only the second zone has segments of 20, so that length marks the change. The test on
        // the sign keeps the first such placement and ignores later ones.
        if (segment.worldLength() == 20.0f && zoneChangeAt < 0.0f) zoneChangeAt = track().worldDistance();
    };
    while (zoneChangeAt < 0.0f && track().worldDistance() < 400.0f) Frames(1);
    EXPECT_GT(zoneChangeAt, 100.0f);
    EXPECT_LT(zoneChangeAt, 112.0f) << "the next placement after 100 units, one segment later at most";
    EXPECT_EQ(track().currentZone(), 1);
}

TEST_F(TrackManagerTest, EmptyTemplateEntriesNeitherShortenTheTrackNorHangTheClouds) {
    engine::Template& cloud = world.System<engine::TemplateRegistry>().Register("TestCloud", [](engine::GameObject&) {});

    // Some entries empty: every segment and cloud that is laid is counted, the others are not.
    ThemeData some = TestTheme({{1000, {10.0f, 12.0f}}});
    // Puts the empty entry between the two real ones, so it lies in the middle of the range that
    // is drawn from.
    some.zones[0].prefabList.insert(some.zones[0].prefabList.begin() + 1, nullptr);
    some.cloudPrefabs = {nullptr, &cloud};
    track().m_CurrentThemeData = &some;
    BeginRun();
    Frames(1);
    EXPECT_EQ(track().segments().size(), static_cast<size_t>(TrackManager::k_DesiredSegmentCount));
    EXPECT_EQ(track().liveCloudCount(), some.cloudNumber);
    RunCountdown();
    // The first fill alone would not show that later refills cope with empty draws, so the length
    // of the track is watched for half a minute.
    for (int second = 0; second < 30; ++second) {
        Frames(60);
        ASSERT_GE(track().segments().size(), static_cast<size_t>(TrackManager::k_DesiredSegmentCount - 1))
            << "after " << second + 1 << " seconds";
    }
    // A track that ran short would hold the runner up. Thirty seconds at the normal speeds give
    // about 237 units, well above the limit.
    EXPECT_GT(track().worldDistance(), 150.0f) << "the runner kept going";
    runner().StopMoving();
    track().End();
    Frames(1);

    // Every entry empty: nothing is laid, and the frame still ends.
    ThemeData none;
    none.themeName = "Empty";
    none.zones.push_back(ThemeZone{100, {nullptr}});
    none.cloudPrefabs = {nullptr, nullptr};
    // The theme is swapped between runs, once End has taken away what the old one laid.
    track().m_CurrentThemeData = &none;
    BeginRun();
    Frames(2);
    EXPECT_TRUE(track().segments().empty());
    EXPECT_EQ(track().liveCloudCount(), 0);
}

TEST_F(TrackManagerTest, CloudsAreKeptAtTheirNumberAndFollowHalfTheRunnersMove) {
    BeginRun();
    Frames(1);
    const ThemeData& theme = *track().currentTheme();
    EXPECT_EQ(track().liveCloudCount(), theme.cloudNumber);
    ASSERT_EQ(run.parallaxRoot->children().size(), static_cast<size_t>(theme.cloudNumber));
    for (const auto& cloud : run.parallaxRoot->children()) {
        const glm::vec3 at = cloud->transform().localPosition();
        // Clouds are scattered around the minimum distance by half the spread to either side. The
        // small addition covers rounding at the border.
        EXPECT_LE(std::fabs(at.y - theme.cloudMinimumDistance.y), theme.cloudSpread.y / 2 + 1e-4f);
        EXPECT_LE(std::fabs(at.x - theme.cloudMinimumDistance.x), theme.cloudSpread.x / 2 + 1e-4f);
    }

    RunCountdown();
    Frames(1);
    // Held by handle, since the cloud may be destroyed while frames are stepped.
    engine::Handle<engine::GameObject> cloud(run.parallaxRoot->children().front().get());
    const glm::vec3 cloudBefore = cloud->transform().position();
    const glm::vec3 runnerBefore = runner().transform().position();
    Frames(1);
    const glm::vec3 runnerMove = runner().transform().position() - runnerBefore;
    if (glm::length(runnerMove) < 1.0f) {  // not a frame with an origin shift
        // A cloud is carried along by parallaxRatio times the runner's move, so at a half a step
        // of 0.083 units moves it by about 0.042 and it slowly falls behind.
        EXPECT_NEAR(glm::length(cloud->transform().position() - cloudBefore - track().parallaxRatio * runnerMove), 0.0f, 1e-4f);
    }
    // Its copy may come back as a cloud further on; it went when it left the clouds' root.
    bool went = false;
    // A minute covers about 537 units, enough for the runner to leave the nearest clouds behind.
    for (int i = 0; i < 60 * 60; ++i) {
        Frames(1);
        went = went || !cloud || cloud->parent() != run.parallaxRoot.Get();
    }
    EXPECT_EQ(track().liveCloudCount(), theme.cloudNumber) << "clouds left behind are replaced";
    EXPECT_TRUE(went) << "the first cloud fell behind and went";
}

TEST_F(TrackManagerTest, TheWornAccessoriesShowAndTheStartEventNamesThem) {
    // Chosen before the run begins, because Begin makes the character and dresses it. An index of
    // -1 wears nothing, and one past the end of the list has to be treated the same way.
    services.head = 1;
    services.neck = -1;
    services.hand = 7;  // beyond the list
    BeginRun();
    Character* hero = runner().character.Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(hero->headAccessories[0]->gameObject().activeSelf());
    EXPECT_TRUE(hero->headAccessories[1]->gameObject().activeSelf());
    EXPECT_FALSE(hero->neckAccessories[0]->gameObject().activeSelf());
    for (const auto& accessory : hero->handAccessories) EXPECT_FALSE(accessory->gameObject().activeSelf());
    EXPECT_EQ(services.lastGameStart.at("Headaccessory"), AnalyticsValue("Crown"));
    EXPECT_EQ(services.lastGameStart.at("Neckaccessory"), AnalyticsValue("none"));
    EXPECT_EQ(services.lastGameStart.at("Handaccessory"), AnalyticsValue("none"));
}

TEST_F(TrackManagerTest, APowerUpCarriedAndNotUsedGoesBackIntoTheStock) {
    world.BeginAssembly();
    engine::GameObject& carried = world.CreateObject("Magnet");
    auto& magnet = carried.AddComponent<CoinMagnet>();
    world.EndAssembly();
    carried.SetActive(false);
    BeginRun();
    // Given after BeginRun and never used, so it is still in the inventory when End clears the
    // run.
    runner().inventory = &magnet;
    RunCountdown();
    runner().StopMoving();
    track().End();
    // Checked without stepping a frame: the item goes back into the stock during End itself. If it
    // did not, the lookup would give 0 and the check would fail.
    EXPECT_EQ(services.returnedConsumables[ConsumableType::COIN_MAG], 1);
    EXPECT_FALSE(runner().inventory);
}

TEST_F(TrackManagerTest, TheProfileWearsItsAccessoriesAndRisesInRank) {
    // Made while no cloud answers: the starting profile, kept in memory.
    engine::LogCapture log;
    engine::WaitFor(PlayerData::Create());
    ASSERT_NE(PlayerData::instance(), nullptr);
    PlayerData::instance()->gameData.usedNeckAccessory = 0;
    PlayerData::instance()->gameData.rank = 4;
    ProfileRunServices profile;
    // Replaces the local services before the run begins, so the accessories worn come from the
    // profile. The object is local and has to outlive its use by the track.
    track().services = &profile;
    BeginRun();
    Character* hero = runner().character.Get();
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->neckAccessories[0]->gameObject().activeSelf());
    EXPECT_FALSE(hero->headAccessories[0]->gameObject().activeSelf());
    // Hidden by hand first, so that the next check shows SetupAccesory turning it on again and not
    // merely leaving it as it was.
    hero->neckAccessories[0]->gameObject().SetActive(false);
    hero->SetupAccesory(0);
    EXPECT_TRUE(hero->neckAccessories[0]->gameObject().activeSelf());

    EXPECT_EQ(profile.rank(), 4);
    profile.RaiseRank();
    EXPECT_EQ(PlayerData::instance()->gameData.rank, 5);
    PlayerData::SignOut();
    // With no profile signed in, the services still answer: rank 0, and -1 for no accessory.
    EXPECT_EQ(profile.rank(), 0);
    EXPECT_EQ(profile.usedHeadAccessory(), -1);
}

TEST_F(TrackManagerTest, ATrackThatTurnsAroundStillLetsGoOfTheSegmentsBehind) {
    // Each segment turns a quarter to the right: the track runs in a square, so many segments
    // left behind lie ahead of the runner along z.
    ThemeData theme;
    theme.themeName = "Square";
    // The zone is far longer than the 1500 units run, so this one template is used throughout.
    theme.zones.push_back(ThemeZone{100000, {&world.System<engine::TemplateRegistry>().Register(
                                               "Turn", [](engine::GameObject& root) {
                                                   auto& segment = root.AddComponent<TrackSegment>();
                                                   engine::GameObject& path = root.CreateChild("Path");
                                                   const glm::vec3 nodes[] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 20}};
                                                   const float turns[] = {0.0f, 0.0f, 90.0f};
                                                   for (int i = 0; i < 3; ++i) {
                                                       auto& node = path.CreateChild("Node").transform();
                                                       node.SetLocalPosition(nodes[i]);
                                                       // The turn of the last node sets the direction in
                                                       // which the next segment sets off. Four quarter
                                                       // turns bring the track back to its first heading.
                                                       node.SetLocalRotation(glm::angleAxis(
                                                           glm::radians(turns[i]), glm::vec3(0, 1, 0)));
                                                   }
                                                   segment.pathParent = &path;
                                               })}});
    track().m_CurrentThemeData = &theme;
    // Calls Begin directly, so the fixture's switch for passing through obstacles is not applied
    // in this test. The template holds nothing but its path.
    track().Begin();
    RunCountdown();
    size_t mostBehind = 0;
    int changes = 0;
    track().currentSegementChanged = [&](TrackSegment&) { ++changes; };
    while (track().worldDistance() < 1500.0f) {
        Frames(1);
        // The highest count over all frames is kept, since a backlog could grow and shrink again
        // before the end.
        mostBehind = std::max(mostBehind, track().pastSegments().size());
    }
    // A segment is roughly 24 units long, 10 straight and about 14 across the corner, so 1500
    // units make about 60 changes and several rounds of the square.
    EXPECT_GT(changes, 40);
    // Behind the runner by z alone does not hold on a square, so the number of past segments is
    // capped as well. One above the cap is allowed when counted after a frame.
    EXPECT_LE(mostBehind, TrackManager::k_MaxPastSegments + 1);
    EXPECT_EQ(track().segments().size(), 10u);
}
