#include "TrackFixture.h"

#include <cmath>
#include <map>

#include "engine/physics/BoxCollider.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Consumable/Types/CoinMagnet.h"
#include "game/Consumable/Types/ExtraLife.h"
#include "game/World/Layers.h"
#include "game/World/Pooler.h"

using namespace game;

namespace {

// Segments laid one at a time on a test theme: one straight segment of 30 units along +z, a
// pool of test coins, a premium pickup and a power-up catalogue of the test's choosing.
struct CollectiblesTest : RunFixture {
    CollectiblesTest() : RunFixture(3, false) {}

    ThemeData theme;
    ConsumableDatabase catalogue;
    engine::TemplateRegistry& templates = world.System<engine::TemplateRegistry>();

    void SetUp() override {
        RunFixture::SetUp();
        theme.themeName = "Test";
        theme.zones.push_back(ThemeZone{1000, {&SegmentTemplate("Straight30", {{0, 0, 0}, {0, 0, 30}})}});
        theme.premiumCollectible = &templates.Register("TestPremium", [](engine::GameObject& root) {
            root.AddComponent<Coin>().isPremium = true;
        });
        engine::Template& coin = CoinTemplate();
        theme.collectiblePrefab = &coin;
        track().m_CurrentThemeData = &theme;
        track().consumableDatabase = &catalogue;
        Coin::ReplaceCoinPool(std::make_unique<Pooler>(coin, 32));
    }

    // Where the next segment will start: the end of the track, or the manager for the first.
    glm::vec3 NextStart() const {
        glm::vec3 end = run.trackManager->transform().position();
        glm::quat rot;
        if (!run.trackManager->segments().empty()) run.trackManager->segments().back()->GetPointAt(1.0f, end, rot);
        return end;
    }

    template <class Kind>
    engine::Template* PowerUp(const std::string& name, bool canBeSpawned = true) {
        return &templates.Register(name, [canBeSpawned](engine::GameObject& root) {
            root.AddComponent<Kind>().canBeSpawned = canBeSpawned;
        });
    }

    // A solid box on the obstacle layer.
    void Obstacle(const glm::vec3& center, const glm::vec3& halfExtents) {
        world.BeginAssembly();
        engine::GameObject& object = world.CreateObject("Obstacle");
        object.SetLayer(Layers::k_Obstacle);
        object.transform().SetPosition(center);
        object.AddComponent<engine::BoxCollider>().SetSize(halfExtents * 2.0f);
        world.EndAssembly();
    }

    // What one segment carries.
    struct Laid {
        std::map<float, float> coinX;  // by distance along the segment, the coin's x
        int powerUps = 0;
        int premiums = 0;
        std::vector<float> powerUpAt;  // distances along the segment
    };

    // Lays one segment with the draws that follow `seed`.
    Laid LaySegment(uint32_t seed) {
        const float startZ = NextStart().z;
        engine::Random::InitState(seed);
        EXPECT_TRUE(track().SpawnNewSegment());
        TrackSegment& segment = *track().segments().back();
        Laid laid;
        for (const auto& coin : segment.collectibleTransform->children()) {
            const glm::vec3 at = coin->transform().position();
            laid.coinX[std::round((at.z - startZ) * 10.0f) / 10.0f] = at.x;
        }
        for (const auto& child : segment.gameObject().children()) {
            if (child->GetComponent<Consumable>()) {
                ++laid.powerUps;
                laid.powerUpAt.push_back(child->transform().position().z - startZ);
            }
            if (const Coin* coin = child->GetComponent<Coin>(); coin && coin->isPremium) ++laid.premiums;
        }
        return laid;
    }
};

}  // namespace

TEST_F(CollectiblesTest, CoinsLieEveryUnitAndAHalfInOneLaneThatStepsAsideForObstacles) {
    // Without obstacles: 0, 1.5, ..., 28.5 (20 places), all in the lane drawn first.
    const Laid open = LaySegment(21);
    ASSERT_EQ(open.coinX.size(), 20u);
    EXPECT_EQ(open.coinX.begin()->first, 0.0f);
    EXPECT_EQ(open.coinX.rbegin()->first, 28.5f);
    const float lane = open.coinX.begin()->second;
    for (const auto& [z, x] : open.coinX) EXPECT_EQ(x, lane) << "at " << z;

    // The same draws with that lane blocked at 6 and every lane blocked at 15: the line steps
    // aside at 6 and stays in its new lane; at 15 nothing lies and the line goes on beyond.
    const glm::vec3 start = NextStart();
    Obstacle(start + glm::vec3(lane, 0.5f, 6.0f), {0.2f, 0.5f, 0.2f});
    Obstacle(start + glm::vec3(0.0f, 0.5f, 15.0f), {2.0f, 0.5f, 0.2f});
    const Laid blocked = LaySegment(21);
    ASSERT_EQ(blocked.coinX.size(), 19u);
    EXPECT_FALSE(blocked.coinX.count(15.0f));
    const float aside = blocked.coinX.at(6.0f);
    EXPECT_NE(aside, lane);
    EXPECT_NEAR(std::fabs(aside - lane), track().laneOffset, 1e-4f) << "or two lanes when wrapping";
    for (const auto& [z, x] : blocked.coinX) EXPECT_EQ(x, z < 6.0f ? lane : aside) << "at " << z;
}

TEST_F(CollectiblesTest, ChancesGrowWithEveryWholeSecondUpToOne) {
    struct Row {
        float seconds;
        float powerUp, premium;
    };
    const Row rows[] = {
        {0.0f, 0.0f, 0.0f},
        {0.99f, 0.0f, 0.0f},
        {59.9f, 0.0295f, 0.00295f},
        {2000.0f, 1.0f, 0.1f},
        {5000.0f, 1.0f, 0.25f},
        {20000.0f, 1.0f, 1.0f},
        {1e9f, 1.0f, 1.0f},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(TrackManager::PowerupChance(row.seconds), row.powerUp, 1e-6f) << row.seconds;
        EXPECT_NEAR(TrackManager::PremiumChance(row.seconds), row.premium, 1e-6f) << row.seconds;
    }
}

TEST_F(CollectiblesTest, ASegmentCarriesAtMostOnePowerUpAndOnePremiumAndTheirClocksStartAgain) {
    catalogue.consumbales = {PowerUp<CoinMagnet>("Magnet"), PowerUp<ExtraLife>("Life")};
    // Both chances at 1: the first place gets the power-up, the next the premium pickup.
    track().SetTimeSincePowerup(2000.0f);
    track().SetTimeSinceLastPremium(20000.0f);
    const Laid laid = LaySegment(5);
    EXPECT_EQ(laid.powerUps, 1);
    EXPECT_EQ(laid.premiums, 1);
    EXPECT_EQ(laid.coinX.size(), 18u);
    ASSERT_EQ(laid.powerUpAt.size(), 1u);
    EXPECT_NEAR(laid.powerUpAt[0], 0.0f, 1e-4f);
    EXPECT_EQ(track().timeSincePowerup(), 0.0f);
    EXPECT_EQ(track().timeSinceLastPremium(), 0.0f);

    // Right after, both chances are nothing: coins only.
    const Laid next = LaySegment(6);
    EXPECT_EQ(next.powerUps + next.premiums, 0);
    EXPECT_EQ(next.coinX.size(), 20u);
}

TEST_F(CollectiblesTest, APowerUpTheTrackMayNotLayLeavesItsPlaceEmptyAndItsClockRunning) {
    catalogue.consumbales = {PowerUp<CoinMagnet>("ShopOnlyMagnet", false)};
    track().SetTimeSincePowerup(2000.0f);
    const Laid laid = LaySegment(9);
    EXPECT_EQ(laid.powerUps, 0);
    EXPECT_EQ(laid.coinX.size(), 0u) << "every place drew the power-up; none got a coin instead";
    EXPECT_EQ(track().timeSincePowerup(), 2000.0f);

    // Without any catalogue there is nothing to draw: coins as usual.
    track().consumableDatabase = nullptr;
    EXPECT_EQ(LaySegment(9).coinX.size(), 20u);
}

TEST_F(CollectiblesTest, TheFirstSegmentsOfARunCarryNothing) {
    track().Begin();
    Frames(1);
    const auto& segments = track().segments();
    ASSERT_GE(segments.size(), 3u);
    EXPECT_TRUE(segments[0]->collectibleTransform->children().empty());
    EXPECT_TRUE(segments[1]->collectibleTransform->children().empty());
    EXPECT_EQ(segments[2]->collectibleTransform->children().size(), 20u);
}
