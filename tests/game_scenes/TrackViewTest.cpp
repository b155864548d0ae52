// What the player sees of the track, drawn by the real host under SDL's offscreen driver:
// the road under the runner stays in one piece through bends, the ground never opens onto
// the sky behind the runner, a tower leaving the frame is bent without shear.
// TARNWICK_SCREENSHOTS=folder keeps the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderGlobals.h"
#include "game/Characters/CharacterInputController.h"
#include "game/Obstacles/Obstacle.h"
#include "game/Tracks/TrackManager.h"
#include "game/Tracks/TrackSegment.h"
#include "game/scenes/MainScene.h"
#include "tests/support/WindowFixture.h"

#include <glm/gtc/quaternion.hpp>

namespace {

constexpr float k_Frame = 1.0f / 60.0f;

struct TrackViewTest : tarnwick_test::WindowFixture {
    TrackViewTest() : WindowFixture({270, 480}) {}

    std::vector<uint8_t> frame;

    game::TrackManager& StartRun(int seed) {
        world.SetBuildList({game::scenes::MainScene::Recipe({nullptr, nullptr, seed, false})});
        EXPECT_TRUE(world.LoadSceneNow("Main"));
        EXPECT_TRUE(game::scenes::MainScene::StartRun(world));
        host->RunFrames(engine, 1, k_Frame);
        game::TrackManager* track = game::TrackManager::instance();
        EXPECT_NE(track, nullptr);
        // The road is what is looked at here: the runner passes through whatever lies on it.
        if (track && track->characterController) track->characterController->CheatInvincible(true);
        return *track;
    }

    // Takes the obstacles off the track, those laid and those to come: they would stand in
    // front of the lane lines.
    static void ClearObstacles(game::TrackManager& track) {
        auto clear = [](game::TrackSegment& segment) {
            if (engine::GameObject* root = segment.objectRoot.Get())
                for (const auto& child : root->children())
                    if (child->GetComponent<game::Obstacle>()) child->SetActive(false);
        };
        for (const auto& segment : track.segments())
            if (game::TrackSegment* laid = segment.Get()) clear(*laid);
        track.newSegmentCreated = clear;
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
    ClearObstacles(track);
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

// A tower beside the road near the edge of the frame (the "spike" of a tall building leaving
// the picture) is drawn as a camera pitched down like the run's sees it: its inner edge leans
// as the pinhole projection makes it lean, and the world's bend only moves it, adding no shear
// of its own.
TEST_F(TrackViewTest, ATowerAtTheEdgeOfTheFrameLeansOnlyAsThePitchedCameraMakesItLean) {
    engine::GameObject& eye = world.CreateObject("Main Camera");
    eye.transform().SetPositionAndRotation({0.0f, 3.0f, -2.6f}, glm::angleAxis(glm::radians(15.0f), glm::vec3(1, 0, 0)));
    auto& camera = eye.AddComponent<engine::Camera>();
    camera.SetMain(true);
    camera.fieldOfView = 62.0f;
    camera.farClipPlane = 800.0f;
    camera.backgroundColor = {0, 0, 0, 1};
    // The Day tower's size, its inner face 6 m right of the camera and 27..33 m ahead.
    engine::GameObject& tower = world.CreateObject("Tower");
    tower.transform().SetPosition({9.0f, 7.0f, 30.0f});
    tower.transform().SetLocalScale({6.0f, 14.0f, 6.0f});
    tower.AddComponent<engine::MeshFilter>(engine::MeshPrimitives::Box());
    auto material = engine::Material::Create({1.0f, 0.0f, 1.0f, 1.0f});
    material->lit = false;
    tower.AddComponent<engine::MeshRenderer>(material);

    const glm::ivec2 size = host->frameSize();
    // The leftmost tower column of each row, -1 where the tower does not show.
    auto innerEdge = [&](float curve) {
        engine::ShaderGlobals::SetGlobalFloat("_CurveStrength", curve);
        Step();
        std::vector<int> edge(size.y, -1);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x && edge[y] < 0; ++x) {
                const glm::ivec3 c = Pixel(x, y);
                if (c.r > 200 && c.g < 60 && c.b > 200) edge[y] = x;
            }
        return edge;
    };
    const std::vector<int> straight = innerEdge(0.0f);
    Keep("tower-straight.png");
    const std::vector<int> bent = innerEdge(0.01f);
    Keep("tower-bent.png");

    // Unbent, the silhouette is the far inner vertical edge through a pinhole camera.
    const glm::mat4 viewProjection =
        camera.projectionMatrix(static_cast<float>(size.x) / static_cast<float>(size.y)) * camera.viewMatrix();
    auto onScreen = [&](glm::vec3 p) {
        const glm::vec4 clip = viewProjection * glm::vec4(p, 1.0f);
        return glm::vec2((clip.x / clip.w * 0.5f + 0.5f) * size.x, (0.5f - clip.y / clip.w * 0.5f) * size.y);
    };
    const glm::vec2 foot = onScreen({6.0f, 0.0f, 33.0f}), head = onScreen({6.0f, 14.0f, 33.0f});
    ASSERT_LT(head.y, 0.0f) << "the tower rises out of the top of the frame";
    const int bottom = static_cast<int>(foot.y) - 2;
    ASSERT_GT(bottom, size.y / 3);
    for (int y = 0; y < bottom; y += 4) {
        SCOPED_TRACE("row " + std::to_string(y));
        const float expected = foot.x + (head.x - foot.x) * (y + 0.5f - foot.y) / (head.y - foot.y);
        ASSERT_GE(straight[y], 0);
        EXPECT_NEAR(straight[y] + 0.5f, expected, 1.5f);
    }
    // Bent, the whole edge moves a little but keeps its lean.
    const int top = 0, low = bottom - 8;
    ASSERT_GE(bent[top], 0);
    ASSERT_GE(bent[low], 0);
    EXPECT_GE(straight[top] - straight[low], 4) << "a pitched camera leans upright edges outwards at the top";
    EXPECT_NEAR(bent[top] - bent[low], straight[top] - straight[low], 2) << "the bend shears the tower";
}
