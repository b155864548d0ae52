// What the player sees of the track, drawn by the real host under SDL's offscreen driver:
// the road under the runner stays in one piece through bends, the ground never opens onto
// the sky behind the runner. TARNWICK_SCREENSHOTS=folder keeps the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/Tracks/TrackManager.h"
#include "game/Tracks/TrackSegment.h"
#include "game/scenes/RunPreviewScene.h"
#include "tests/support/WindowFixture.h"

namespace {

constexpr float k_Frame = 1.0f / 60.0f;

struct TrackViewTest : tarnwick_test::WindowFixture {
    TrackViewTest() : WindowFixture({270, 480}) {}

    std::vector<uint8_t> frame;

    game::TrackManager& StartRun(int seed) {
        world.SetBuildList({game::scenes::RunPreviewScene::Recipe(nullptr, seed)});
        EXPECT_TRUE(world.LoadSceneNow("Main"));
        host->RunFrames(engine, 1, k_Frame);
        game::TrackManager* track = game::TrackManager::instance();
        EXPECT_NE(track, nullptr);
        return *track;
    }

    void Step() {
        host->RunFrames(engine, 1, k_Frame);
        frame = host->ReadFrame();
    }

    glm::ivec3 Pixel(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * host->frameSize().x + x) * 4;
        return {frame[i], frame[i + 1], frame[i + 2]};
    }

    // The Day sky: light and clearly blue; nothing on the track is.
    static bool IsSky(glm::ivec3 c) { return c.b > 200 && c.b > c.r + 30; }
    // Lane lines and fences: near white.
    static bool IsWhite(glm::ivec3 c) { return c.r > 170 && c.g > 170 && c.b > 160; }

};

}  // namespace

// Right after the runner moves on from a segment the camera, a little behind it, still looks
// down on that segment: it must still be there, not open sky.
TEST_F(TrackViewTest, TheGroundBehindTheRunnerStaysUnderTheCamera) {
    for (int seed : {4, 5}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        game::TrackManager& track = StartRun(seed);
        int changes = 0;
        track.currentSegementChanged = [&](game::TrackSegment&) { ++changes; };
        const glm::ivec2 size = host->frameSize();
        int skyFrames = 0;
        for (int f = 0; f < 60 * 20 && skyFrames == 0; ++f) {
            Step();
            for (int x = 0; x < size.x; x += 8)
                if (IsSky(Pixel(x, size.y - 2))) {
                    ++skyFrames;
                    Keep("sky-under-road-" + std::to_string(seed) + ".png");
                    ADD_FAILURE() << "sky at the bottom of the screen, frame " << f << ", column " << x;
                    break;
                }
        }
        EXPECT_GE(changes, 3) << "the runner passed several segments";
    }
}

// Through a bend the runner, and the camera with it, turns with the road: the lane lines at
// the bottom of the screen stay either side of the middle lane, and the fences stay off the
// road.
TEST_F(TrackViewTest, TheRoadTurnsWithTheRunnerThroughBends) {
    game::TrackManager& track = StartRun(1);
    int bendFrames = 0;
    int mirroredBendFrames = 0;
    const glm::ivec2 size = host->frameSize();
    const int row = size.y * 94 / 100;
    const int middle = size.x / 2;
    for (int f = 0; f < 60 * 26; ++f) {
        Step();
        game::TrackSegment* segment = track.currentSegment();
        if (!segment || segment->gameObject().name().find("Bend") == std::string::npos) continue;
        ++bendFrames;
        if (segment->transform().localScale().x < 0.0f) ++mirroredBendFrames;
        // Bright runs across the row, each by its middle column.
        std::vector<int> runs;
        for (int x = 0; x < size.x; ++x) {
            if (!IsWhite(Pixel(x, row))) continue;
            int end = x;
            while (end + 1 < size.x && IsWhite(Pixel(end + 1, row))) ++end;
            runs.push_back((x + end) / 2);
            x = end;
        }
        // The two lane lines, one either side of the middle lane, and nothing else white: a
        // fence crossing the road, or a road running off at an angle, breaks the pattern.
        const bool twoLines = runs.size() == 2 && runs[0] < middle && runs[1] > middle;
        const bool aroundMiddle = twoLines && std::abs((middle - runs[0]) - (runs[1] - middle)) < size.x / 15;
        if (!twoLines || !aroundMiddle) {
            Keep("bend-" + std::to_string(f) + ".png");
            ADD_FAILURE() << "frame " << f << " on " << segment->gameObject().name() << ": " << runs.size()
                          << " white runs across the road near the camera"
                          << (twoLines ? ", lane lines off the middle lane" : "");
            break;
        }
    }
    EXPECT_GT(bendFrames, 120);
    EXPECT_GT(mirroredBendFrames, 60) << "a mirrored bend too";
}
