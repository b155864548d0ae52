// Copies the run takes from its pools again: an obstacle, a segment, and the pools' own life.
#include "TrackFixture.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/animation/SimpleAnimation.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Obstacles/Missile.h"
#include "game/Obstacles/ObstaclePose.h"
#include "game/Obstacles/PatrollingObstacle.h"
#include "game/Tracks/LocalRunServices.h"
#include "game/scenes/MainScene.h"

using namespace game;

namespace {

struct ReuseTest : RunFixture {
    ReuseTest() : RunFixture(5, true) {}

    engine::Template& Template(const char* name) {
        engine::Template* found = world.System<engine::TemplateRegistry>().Find(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // The obstacles under a segment's object root, in the order they were placed.
    static std::vector<Obstacle*> Placed(const TrackSegment& segment) {
        std::vector<Obstacle*> placed;
        for (const auto& child : segment.objectRoot->children())
            if (auto* obstacle = child->GetComponent<Obstacle>()) placed.push_back(obstacle);
        return placed;
    }

    // The lane (-1, 0, 1) an object stands in at fraction t of a segment's path.
    float LaneOf(const TrackSegment& segment, float t, const engine::GameObject& object) {
        glm::vec3 pos;
        glm::quat rot;
        segment.GetPointAt(t, pos, rot);
        return glm::dot(object.transform().position() - pos, rot * glm::vec3(1, 0, 0)) / track().laneOffset;
    }

    // Lays an obstacle of that template at the middle of the segment, as the track does; the
    // first copy that placement made.
    Obstacle& Lay(engine::Template& kind, TrackSegment& segment) {
        const size_t before = Placed(segment).size();
        kind.PrototypeComponent<Obstacle>()->Spawn(segment, 0.5f);
        return *Placed(segment).at(before);
    }
};

}  // namespace

TEST_F(ReuseTest, AnObstacleBackFromItsPoolIsLaidAgainAsANewCopyOfEveryKind) {
    for (const char* kind : {"Barricade", "LowBeam", "HighBar", "Rat", "Missile"}) {
        SCOPED_TRACE(kind);
        engine::Template& made = Template(kind);
        auto fresh = [&]() -> engine::GameObject& { return made.Instantiate(glm::vec3(0, -50, 0), glm::quat(1, 0, 0, 0)); };

        // Laid on the segment right ahead, where a missile sets off at once; it patrols or
        // flies, then the runner hits it.
        Obstacle& first = Lay(made, *track().segments()[1]);
        Frames(20);
        auto* box = first.GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        box->SetEnabled(false);  // as the runner's hit does
        first.Impacted();
        Frames(10);
        if (auto* missile = dynamic_cast<Missile*>(&first)) {
            EXPECT_TRUE(missile->isFlying());
        }
        if (auto* patrol = dynamic_cast<PatrollingObstacle*>(&first)) {
            EXPECT_FALSE(patrol->isMoving());
        }

        // Gone with the frame, it is the next copy handed out, on the far end of the track.
        track().Release(first.gameObject());
        Frames(1);
        EXPECT_TRUE(OutOfPlay(&first.gameObject()));
        TrackSegment& far = *track().segments().back();
        Obstacle& again = Lay(made, far);
        ASSERT_EQ(&again, &first) << "the pool gives the same copy back";

        // On and found again, silent unless its kind sounds at once, standing, its graph where
        // a new copy's starts.
        EXPECT_TRUE(box->enabled());
        EXPECT_TRUE(engine::Physics::CheckSphere(box->bounds().center(), 0.05f, 1u << Layers::k_Obstacle));
        engine::GameObject& newCopy = fresh();
        auto* audio = again.GetComponent<engine::AudioSource>();
        auto* newAudio = newCopy.GetComponent<engine::AudioSource>();
        ASSERT_NE(audio, nullptr);
        if (auto* patrol = dynamic_cast<PatrollingObstacle*>(&again)) {
            EXPECT_TRUE(patrol->isMoving());
            EXPECT_EQ(patrol->currentPos(), 0.0f);
            EXPECT_NEAR(LaneOf(far, 0.5f, again.gameObject()), 1.0f, 1e-4f) << "it starts from the right lane";
            EXPECT_TRUE(audio->loop);
        } else {
            EXPECT_FALSE(audio->isPlaying());
            EXPECT_EQ(audio->clip(), newAudio->clip());
            EXPECT_EQ(audio->loop, newAudio->loop);
        }
        if (auto* clip = again.gameObject().GetComponentInChildren<engine::SimpleAnimation>()) {
            EXPECT_TRUE(clip->currentClipName().empty()) << "the impact clip is rewound";
            EXPECT_EQ(clip->normalizedTime(), 0.0f);
        }
        auto* pose = again.GetComponent<ObstaclePose>();
        ASSERT_NE(pose, nullptr);
        if (!pose->animator) {
            EXPECT_EQ(pose->model->transform().localRotation(), glm::quat(1, 0, 0, 0)) << "it stands up again";
        } else {
            EXPECT_EQ(pose->animator->currentStateName(), newCopy.GetComponent<ObstaclePose>()->animator->currentStateName());
            EXPECT_FALSE(pose->animator->IsTriggerSet("Dead") || pose->animator->IsTriggerSet("Death"));
        }

        // A missile waits again for its own segment to come second.
        if (auto* missile = dynamic_cast<Missile*>(&again)) {
            EXPECT_TRUE(missile->isReady());
            EXPECT_FALSE(missile->isFlying());
            const glm::vec3 waiting = missile->transform().position();
            Frames(30);
            EXPECT_FALSE(missile->isFlying());
            EXPECT_EQ(missile->transform().position(), waiting);
        }
        world.Destroy(newCopy);
    }
}

TEST_F(ReuseTest, ASegmentBackFromItsPoolIsLaidAsANewCopyWithNothingLeftOnIt) {
    // A theme of one segment with one barricade place; every place takes a power-up.
    engine::Template& solo = world.System<engine::TemplateRegistry>().Register("Solo", [this](engine::GameObject& root) {
        auto& segment = root.AddComponent<TrackSegment>();
        engine::GameObject& path = root.CreateChild("Path");
        path.CreateChild("A").transform().SetLocalPosition({0, 0, 0});
        path.CreateChild("B").transform().SetLocalPosition({2, 0, 20});
        segment.pathParent = &path;
        segment.possibleObstacles = {&Template("Barricade")};
        segment.obstaclePositions = {0.5f};
    });
    ThemeData theme = *track().currentTheme();
    theme.zones = {{1000, {&solo}}};
    track().m_CurrentThemeData = &theme;
    track().SetTimeSincePowerup(5000.0f);

    // Seeds whose mirror draw mirrors the segment, and whose draw does not.
    auto seedWhere = [](bool mirrored) {
        for (uint32_t seed = 1;; ++seed) {
            engine::Random::InitState(seed);
            engine::Random::Range(0, 1);
            if ((engine::Random::value() > 0.5f) == mirrored) return seed;
        }
    };

    engine::Random::InitState(seedWhere(true));
    ASSERT_TRUE(track().SpawnNewSegment());
    TrackSegment& laid = *track().segments().back();
    ASSERT_LT(laid.transform().localScale().x, 0.0f);
    const std::vector<Obstacle*> obstacles = Placed(laid);
    ASSERT_FALSE(obstacles.empty());
    ASSERT_GT(laid.gameObject().children().size(), 2u) << "a power-up lies on it, after the path and the object root";
    engine::GameObject& powerup = *laid.gameObject().children().back();
    ASSERT_NE(powerup.GetComponent<Consumable>(), nullptr);
    ASSERT_FALSE(laid.collectibleTransform->children().empty());
    const size_t ownChildren = laid.gameObject().children().size() - 1;

    // Left behind: its coins go back to their pool at once, the rest with the frame.
    const size_t freeCoins = Coin::coinPool()->freeCount();
    const size_t coins = laid.collectibleTransform->children().size();
    laid.Cleanup();
    EXPECT_EQ(Coin::coinPool()->freeCount(), freeCoins + coins);
    EXPECT_TRUE(laid.gameObject().isDestroyed()) << "out of play until the frame ends";
    Frames(1);
    EXPECT_TRUE(OutOfPlay(&laid.gameObject()));
    EXPECT_TRUE(OutOfPlay(&powerup));
    for (Obstacle* obstacle : obstacles) EXPECT_TRUE(OutOfPlay(&obstacle->gameObject()));

    // Laid again unmirrored, it is that copy, as a new one stands: its own scale, the object
    // root's, its manager, and only what this placement lays. (It is still the last entry of
    // the live list here, which the track never leaves it in; where it joins the track is
    // what the run's own tests check.)
    track().SetTimeSincePowerup(0.0f);
    engine::Random::InitState(seedWhere(false));
    ASSERT_TRUE(track().SpawnNewSegment());
    TrackSegment& again = *track().segments().back();
    ASSERT_EQ(&again, &laid) << "the pool gives the same copy back";
    EXPECT_EQ(again.transform().localScale(), glm::vec3(1.0f));
    EXPECT_EQ(again.objectRoot->transform().localScale(), glm::vec3(1.0f));
    EXPECT_EQ(again.manager.Get(), &track());
    EXPECT_TRUE(again.gameObject().activeSelf());
    EXPECT_EQ(again.gameObject().children().size(), ownChildren) << "no power-up this time, and none left over";
    for (const auto& child : again.objectRoot->children()) {
        if (child.get() == again.collectibleTransform.Get()) continue;
        const glm::vec3 at = child->transform().position();
        glm::vec3 middle;
        glm::quat middleRot;
        again.GetPointAt(0.5f, middle, middleRot);
        EXPECT_LT(glm::length(at - middle), 2.0f * track().laneOffset + 1e-3f) << "only the new barricades";
    }
}

TEST(RunPools, GoWithTheRunsScene) {
    engine::Time::Reset();
    engine::World world;
    engine::Engine engine(world);
    ASSERT_TRUE(content::ContentLibrary::Instance().Ensure(world));
    world.SetBuildList({scenes::MainScene::Recipe({std::make_shared<LocalRunServices>(), nullptr, 3, false}),
                        {"Elsewhere", [](engine::Scene&) {}}});
    ASSERT_TRUE(world.LoadSceneNow("Main"));
    ASSERT_TRUE(scenes::MainScene::StartRun(world));
    for (int i = 0; i < 60 * 8; ++i) engine.Step(1.0f / 60.0f);
    TrackManager* track = TrackManager::instance();
    ASSERT_NE(track, nullptr);
    ASSERT_GT(track->pools().all().size(), 0u);
    ASSERT_NE(Coin::coinPool(), nullptr);

    // A copy waiting in a pool, and one out on the track.
    Pooler& pool = *track->pools().all().front();
    engine::Handle<engine::GameObject> waiting(&pool.Get());
    track->Release(*waiting);
    engine.Step(1.0f / 60.0f);
    ASSERT_TRUE(waiting);
    engine::Handle<TrackSegment> laid = track->segments().back();

    world.LoadSceneNow("Elsewhere");
    EXPECT_FALSE(waiting);
    EXPECT_FALSE(laid);
    EXPECT_EQ(TrackManager::instance(), nullptr);
    EXPECT_EQ(Coin::coinPool(), nullptr);
}
