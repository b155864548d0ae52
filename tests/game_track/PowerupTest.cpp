/*
 * Plays pickups and power-ups through a live run, frame by frame, and checks the runner, the
 * collider, the credited counters, the sounds and the icons afterwards. The fixture halts the
 * track and adds a ticker that hands the runner to ActivePowerups in its updates. A test then lays
 * a copy in the runner's way or passes it to UseConsumable, and the power-up stays on the runner's
 * consumables list while it is in effect. Contacts, timers and icons move only with the frames, so
 * most checks follow a call that runs some; things expected to disappear are watched through
 * handles.
 */
#include "TrackFixture.h"

#include <limits>
#include <typeinfo>

#include "engine/async/Task.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "game/Consumable/ActivePowerups.h"
#include "game/Consumable/ConsumableDatabase.h"
#include "game/Consumable/Types/CoinMagnet.h"
#include "game/Consumable/Types/ExtraLife.h"
#include "game/Consumable/Types/Invincibility.h"
#include "game/Consumable/Types/Score2Multiplier.h"
#include "game/PlayerData/PlayerData.h"
#include "game/Tracks/ProfileRunServices.h"
#include "game/World/Pooler.h"
#include "tests/support/CapturedLog.h"

using namespace game;

namespace {

// Ticks the run's power-ups in the frame's updates, after the runner, as the run screen does.
class PowerupTicker : public engine::Component {
public:
    // OnUpdate uses this without a check, so it has to be set before the first frame; SetUp does
    // that before the assembly ends. It points at the fixture's own member.
    ActivePowerups* powerups = nullptr;
    // A handle, so that the tick is skipped when there is no runner to resolve.
    engine::Handle<CharacterInputController> runner;

protected:
    void OnUpdate() override {
        if (CharacterInputController* c = runner.Get()) powerups->Tick(*c);
    }
};

// The game's own run, moving, with the game's power-up catalogue; the world is stopped so that
// the runner touches only what a test puts in its way.
struct PowerupTest : RunFixture {
    PowerupTest() : RunFixture(17, true) {}

    ActivePowerups powerups;

    void SetUp() override {
        RunFixture::SetUp();
        // A fatal failure in the base set-up only returns from that function, so without this
        // check the code below would go on with a run that may not be there.
        if (HasFatalFailure()) return;
        world.BeginAssembly();
        engine::GameObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        powerups.powerupZone = &canvas.CreateChild("PowerupZone");
        powerups.PowerupIconPrefab = &world.System<engine::TemplateRegistry>().Register("TestIcon", [](engine::GameObject& root) {
            auto& icon = root.AddComponent<PowerupIcon>();
            icon.icon = &root.AddComponent<engine::Image>();
            icon.slider = &root.CreateChild("Bar").AddComponent<engine::Slider>();
        });
        auto& ticker = world.CreateObject("Ticker").AddComponent<PowerupTicker>();
        ticker.powerups = &powerups;
        ticker.runner = &runner();
        world.EndAssembly();
        track().StopMove();
        Frames(2);
    }

    CharacterCollider& collider() { return *run.characterCollider; }
    glm::vec3 RunnerBody() { return collider().transform().position(); }
    engine::AudioSource& powerupSource() { return *runner().powerupSource; }

    // A copy of the catalogue's template of that kind, far from the runner.
    template <class Kind>
    Kind& Copy(float duration = -1.0f) {
        // The kind is found by a cast on each prototype's component, so a class derived from Kind
        // matches too, and the first match in catalogue order wins. A negative duration keeps the
        // copy's own; 0 or more replaces it.
        for (engine::Template* powerUp : track().consumableDatabase->consumbales) {
            if (!dynamic_cast<Kind*>(powerUp->PrototypeComponent<Consumable>())) continue;
            Kind& copy = *powerUp->Instantiate(glm::vec3(0, -50, 0), glm::quat(1, 0, 0, 0)).template GetComponent<Kind>();
            if (duration >= 0.0f) copy.duration = duration;
            return copy;
        }
        ADD_FAILURE() << "no template of kind " << typeid(Kind).name();
        // ADD_FAILURE records the failure but does not leave the function, and there is no copy to
        // return a reference to, so the throw ends the test.
        throw std::runtime_error("missing power-up");
    }

    engine::GameObject& CoinAt(const glm::vec3& at) { return Coin::coinPool()->Get(at, glm::quat(1, 0, 0, 0)); }

    // Frames until `done` holds, at most `limit`; whether it did.
    template <class Done>
    bool FramesUntil(Done done, int limit = 600) {
        // The condition is tried before each frame, so none runs if it already holds, and once
        // more after the last. At 60 frames a second the default limit is 10 s.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
};

}  // namespace

TEST_F(PowerupTest, EachPickupIsCreditedAtOnceToItsOwnCounters) {
    engine::Template* premiumTemplate = track().currentTheme()->premiumCollectible;
    ASSERT_NE(premiumTemplate, nullptr);
    // Counted before a coin is taken out, so the same number later means that the coin came back.
    const size_t freeCoins = Coin::coinPool()->freeCount();

    // An ordinary coin: the run's coins, the profile's coins and the diamond board; back to the pool.
    engine::Handle<engine::GameObject> coin(&CoinAt(RunnerBody()));
    Frames(1);
    EXPECT_EQ(runner().coins(), 1);
    EXPECT_EQ(services.coins, 1);
    EXPECT_EQ(services.diamondBoardScore, 1);
    EXPECT_EQ(runner().premium(), 0);
    EXPECT_EQ(services.premium, 0);
    // The handle still resolves after the pickup: a collected coin is switched off and detached,
    // not destroyed.
    ASSERT_TRUE(coin);
    EXPECT_FALSE(coin->activeSelf());
    EXPECT_EQ(coin->parent(), nullptr);
    EXPECT_EQ(Coin::coinPool()->freeCount(), freeCoins);

    // A premium pickup: the run's premium and the profile's only; the pickup goes, back to the
    // run's pools.
    const size_t freePremium = track().pools().PoolOf(*premiumTemplate).freeCount();
    // This copy comes from the template and not from the pool, which is why the pool ends up with
    // one more than before.
    engine::Handle<engine::GameObject> premium(&premiumTemplate->Instantiate(RunnerBody(), glm::quat(1, 0, 0, 0)));
    Frames(2);
    EXPECT_EQ(runner().premium(), 1);
    EXPECT_EQ(services.premium, 1);
    EXPECT_EQ(runner().coins(), 1);
    EXPECT_EQ(services.coins, 1);
    EXPECT_EQ(services.diamondBoardScore, 1);
    EXPECT_TRUE(OutOfPlay(premium));
    EXPECT_EQ(track().pools().PoolOf(*premiumTemplate).freeCount(), freePremium + 1);
}

TEST_F(PowerupTest, APowerUpTouchedOnTheTrackStartsOnTheRunner) {
    CoinMagnet& magnet = Copy<CoinMagnet>();
    magnet.transform().SetPosition(RunnerBody());
    Frames(1);
    ASSERT_EQ(runner().consumables().size(), 1u);
    EXPECT_EQ(runner().consumables()[0].Get(), &magnet);
    // The power-up's object is moved under the runner and switched off, yet it stays in effect
    // through the consumables list.
    EXPECT_EQ(magnet.gameObject().parent(), &runner().gameObject());
    EXPECT_FALSE(magnet.gameObject().activeSelf()) << "its pickup is gone from the track";
    EXPECT_TRUE(collider().audio()->isPlaying()) << "the use sound";
    // The use sound and the power-up's own sound play on two different sources, so one does not
    // cut off the other.
    EXPECT_EQ(powerupSource().clip(), magnet.activatedSound);
    EXPECT_TRUE(powerupSource().isPlaying());
}

TEST_F(PowerupTest, AMagnetisedCoinIsPulledInAndLeavesTheListBeforeItGoesBackToThePool) {
    engine::GameObject& coin = CoinAt(RunnerBody() + glm::vec3(3, 0, 0));
    // Listed by hand with no magnet in effect: the collider pulls whatever is on this list, so the
    // pull is tested alone.
    collider().magnetCoins.emplace_back(&coin);
    Frames(1);
    EXPECT_NEAR(glm::length(coin.transform().position() - RunnerBody()), 3.0f - CharacterCollider::k_MagnetSpeed / 60.0f, 1e-3f);

    ASSERT_TRUE(FramesUntil([&] { return runner().coins() == 1; }));
    // A coin still listed after its return to the pool would go on being pulled while it waits
    // there; the ten frames below would show it moving.
    EXPECT_TRUE(collider().magnetCoins.empty());
    EXPECT_FALSE(coin.activeSelf());
    // Back in the pool it stays where it was left; the next coin handed out is placed afresh.
    const glm::vec3 left = coin.transform().position();
    Frames(10);
    EXPECT_EQ(coin.transform().position(), left);
}

TEST_F(PowerupTest, AMagnetGathersAtMostTwentyCoinsAFrameAndNeverAPremium) {
    // 30 coins across the track level with the runner.
    std::vector<engine::Handle<engine::GameObject>> coins;
    for (int i = 0; i < 30; ++i) {
        // Even i go to negative x and odd i to positive, with i / 2 in whole numbers: 0 gives -3,
        // 1 gives 3, 28 gives -17 and 29 gives 17.
        const float side = (i % 2 ? 1.0f : -1.0f) * (3.0f + static_cast<float>(i / 2));
        coins.emplace_back(&CoinAt(RunnerBody() + glm::vec3(side, 0, 0)));
    }
    // 60 s outlasts the 5 s allowed below, so the magnet cannot end before the last coin is in.
    CoinMagnet& magnet = Copy<CoinMagnet>(60.0f);
    runner().UseConsumable(magnet);
    Frames(1);
    EXPECT_EQ(collider().magnetCoins.size(), 20u);
    for (const auto& handle : collider().magnetCoins) EXPECT_EQ(handle->parent(), &runner().gameObject());

    // A premium pickup in reach from now on.
    engine::GameObject& premium =
        track().currentTheme()->premiumCollectible->Instantiate(RunnerBody() + glm::vec3(5.5f, 0, 0), glm::quat(1, 0, 0, 0));
    // At 5.5 it lies between the coins at 5 and 6, which are all gathered, so distance cannot be
    // the reason why it stays.
    const glm::vec3 premiumAt = premium.transform().position();

    // The rest follow in later frames, and every one arrives.
    ASSERT_TRUE(FramesUntil([&] { return runner().coins() >= 30; }, 300)) << runner().coins();
    for (const auto& handle : coins) EXPECT_FALSE(handle->activeSelf());
    EXPECT_EQ(premium.transform().position(), premiumAt);
    EXPECT_EQ(runner().premium(), 0);
}

TEST_F(PowerupTest, AKindAlreadyInEffectStartsItsTimeAgainInsteadOfStacking) {
    CoinMagnet& first = Copy<CoinMagnet>();
    runner().UseConsumable(first);
    Frames(60);
    // 60 frames make 1 s; the tolerance is a little more than one frame.
    EXPECT_NEAR(first.timeActive(), 1.0f, 0.02f);

    // A handle, because this copy only restarts the first one's time and is gone a frame later.
    engine::Handle<CoinMagnet> second(&Copy<CoinMagnet>());
    runner().UseConsumable(*second);
    EXPECT_EQ(first.timeActive(), 0.0f);
    ASSERT_EQ(runner().consumables().size(), 1u);
    EXPECT_EQ(runner().consumables()[0].Get(), &first);
    Frames(1);
    EXPECT_TRUE(OutOfPlay(second));
    EXPECT_EQ(powerups.icons().size(), 1u);
}

TEST_F(PowerupTest, AnExtraLifeGivesALifeUpToThreeAndRunCoinsBeyond) {
    struct Row {
        int lives;
        int livesAfter;
        int coinsAfter;
    };
    // With three lives the runner keeps three and gets 10 coins; with four, the count is not cut
    // back to three either.
    const Row rows[] = {{1, 2, 0}, {2, 3, 0}, {3, 3, 10}, {4, 4, 10}};
    for (const Row& row : rows) {
        runner().SetCurrentLife(row.lives);
        runner().SetCoins(0);
        runner().UseConsumable(Copy<ExtraLife>());
        EXPECT_EQ(runner().currentLife(), row.livesAfter) << row.lives << " lives";
        EXPECT_EQ(runner().coins(), row.coinsAfter) << row.lives << " lives";
        EXPECT_EQ(services.coins, 0) << "the profile is not paid for them";
        // Empties the list between the rows, so that the next extra life is not met by one of its
        // kind already in effect.
        runner().CleanConsumable();
    }
}

TEST_F(PowerupTest, ACarriedExtraLifeIsKeptWhileTheLivesAreFull) {
    ExtraLife& carried = Copy<ExtraLife>();
    carried.gameObject().SetActive(false);
    runner().inventory = &carried;
    runner().SetCurrentLife(runner().maxLife);
    runner().UseInventory();
    EXPECT_EQ(runner().inventory.Get(), &carried);
    EXPECT_TRUE(runner().consumables().empty());
    EXPECT_EQ(runner().currentLife(), runner().maxLife);

    runner().SetCurrentLife(runner().maxLife - 1);
    // With a life missing, the same call moves the object from the inventory to the consumables
    // list; the inventory has to let go of it, or it could be used twice.
    runner().UseInventory();
    EXPECT_FALSE(runner().inventory);
    EXPECT_EQ(runner().currentLife(), runner().maxLife);
    ASSERT_EQ(runner().consumables().size(), 1u);
    EXPECT_EQ(runner().consumables()[0].Get(), &carried);
}

TEST_F(PowerupTest, InvincibilityOutlastsAHitsTimerWithoutBlinkingAndEndsAtOnce) {
    collider().SetInvincible(CharacterCollider::k_DefaultInvinsibleTime);  // a hit
    Frames(30);
    // In seconds since the hit, the shield runs from 0.5 to 5.5. The first loop lasts until 1.5,
    // the pause until 2.5 and the second loop until 4.5, so the hit's timer runs out within the
    // pause and the shield covers all three.
    Invincibility& shield = Copy<Invincibility>(5.0f);
    runner().UseConsumable(shield);

    // Both timers: the runner blinks.
    bool blinked = false;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // The value changes with the blinking and need not be 1 in a given frame, so reaching 1
        // once in the 60 frames is enough.
        blinked |= collider().blinkingValue() == 1.0f;
        ASSERT_TRUE(collider().invincible());
    }
    EXPECT_TRUE(blinked);

    // The hit's timer is over after 2 s: still invincible, no more blinking.
    Frames(60);
    for (int i = 0; i < 60 * 2; ++i) {
        Frames(1);
        ASSERT_TRUE(collider().invincible()) << "frame " << i;
        ASSERT_EQ(collider().blinkingValue(), 0.0f) << "frame " << i;
    }

    // The power-up's end leaves the runner vulnerable that same frame.
    ASSERT_TRUE(FramesUntil([&] { return runner().consumables().empty(); }, 120));
    EXPECT_FALSE(collider().invincible());
    Frames(5);
    EXPECT_FALSE(collider().invincible());
}

TEST_F(PowerupTest, WhenOnePowerUpEndsTheSoundOfAnotherStillInEffectIsHeardAgain) {
    CoinMagnet& magnet = Copy<CoinMagnet>(3.0f);
    runner().UseConsumable(magnet);
    Frames(1);
    Score2Multiplier& doubled = Copy<Score2Multiplier>(1.0f);
    runner().UseConsumable(doubled);
    // With one clip for both kinds, the checks of the source below would pass without any switch.
    ASSERT_NE(magnet.activatedSound, doubled.activatedSound);
    EXPECT_EQ(powerupSource().clip(), doubled.activatedSound);

    // One icon each, kept from frame to frame, its bar running down and its picture the kind's.
    Frames(30);
    ASSERT_EQ(powerups.icons().size(), 2u);
    for (const auto& icon : powerups.icons()) {
        const Consumable& linked = *icon->linkedConsumable;
        EXPECT_EQ(icon->icon->sprite, linked.icon);
        // The bar shows the share of time left: half a second into the 1 s double score it stands
        // near 0.5, while the 3 s magnet is still near 0.83.
        EXPECT_NEAR(icon->slider->value(), 1.0f - linked.timeActive() / linked.duration, 1e-4f);
    }

    // The short one ends: in that frame it is ended and goes with its icon, and the magnet is heard.
    engine::Handle<Score2Multiplier> ended(&doubled);
    ASSERT_TRUE(FramesUntil([&] { return runner().consumables().size() == 1; }, 120));
    EXPECT_TRUE(OutOfPlay(ended));
    ASSERT_EQ(powerups.icons().size(), 1u);
    EXPECT_EQ(powerups.icons()[0]->linkedConsumable.Get(), &magnet);
    EXPECT_EQ(powerupSource().clip(), magnet.activatedSound);
    EXPECT_TRUE(powerupSource().isPlaying());

    // The last one ends in silence.
    ASSERT_TRUE(FramesUntil([&] { return runner().consumables().empty(); }, 240));
    EXPECT_FALSE(powerupSource().isPlaying());
    EXPECT_TRUE(powerups.icons().empty());
}

TEST_F(PowerupTest, TheRunsEndEndsEveryPowerUpInSilence) {
    CoinMagnet& magnet = Copy<CoinMagnet>();
    Score2Multiplier& doubled = Copy<Score2Multiplier>();
    runner().UseConsumable(magnet);
    runner().UseConsumable(doubled);
    Frames(1);
    // The double score is the one that adds a modifier here, so an empty list after the clean-up
    // shows that its end was carried out and not just its entry dropped.
    ASSERT_EQ(track().modifyMultiply.size(), 1u);

    engine::Handle<CoinMagnet> magnetHandle(&magnet);
    runner().CleanConsumable();
    EXPECT_TRUE(runner().consumables().empty());
    EXPECT_TRUE(track().modifyMultiply.empty()) << "each one was ended";
    EXPECT_FALSE(powerupSource().isPlaying());
    Frames(2);
    EXPECT_TRUE(OutOfPlay(magnetHandle));
    // The clean-up goes through the runner and not through ActivePowerups, so the icons disappear
    // with the frames that follow.
    EXPECT_TRUE(powerups.icons().empty()) << "icons of power-ups gone another way go too";
}

TEST_F(PowerupTest, DoubleScoreDoublesTheMultiplierUntilItsEnd) {
    track().StartMove(true);  // speed 5: multiplier 1
    Frames(1);
    ASSERT_EQ(track().multiplier(), 1);
    // Placed first in the chain on purpose: adding and then doubling gives (1 + 1) x 2 = 4, while
    // the other order would give 1 x 2 + 1 = 3, so the result shows which order was used.
    track().modifyMultiply.emplace_back([](int32_t multi) { return multi + 1; });
    Frames(1);
    ASSERT_EQ(track().multiplier(), 2);

    runner().UseConsumable(Copy<Score2Multiplier>(1.0f));
    Frames(1);
    EXPECT_EQ(track().multiplier(), 4) << "(1 + 1) x 2, in the order the modifiers came";
    ASSERT_TRUE(FramesUntil([&] { return runner().consumables().empty(); }, 120));
    // The multiplier is read a frame after each change to the chain, here after the power-up has
    // taken its modifier out.
    Frames(1);
    EXPECT_EQ(track().multiplier(), 2) << "only its own modifier left the chain";
    EXPECT_EQ(track().modifyMultiply.size(), 1u);
}

TEST_F(PowerupTest, EffectsSitOnTheRunnerAndGoWhenTheirTimeIsOver) {
    // The double score's burst does not loop: it goes after its own cycle, the power-up lasting on.
    Score2Multiplier& doubled = Copy<Score2Multiplier>(30.0f);
    runner().UseConsumable(doubled);
    engine::Handle<engine::ParticleSystem> burst(doubled.particleSpawned());
    ASSERT_TRUE(burst);
    ASSERT_FALSE(burst->loop);
    EXPECT_EQ(burst->gameObject().parent(), &collider().gameObject());
    EXPECT_EQ(burst->transform().localPosition(), doubled.activatedParticle->Prototype().transform().localPosition());
    // A burst of 0.5 s would get 30 + 2 frames; the cast drops fractions of a frame, and the two
    // extra ones make up for that and leave time for the burst to go.
    Frames(static_cast<int>(burst->duration * 60.0f) + 2);
    EXPECT_TRUE(OutOfPlay(burst));
    EXPECT_EQ(runner().consumables().size(), 1u);

    // The magnet's sparkle loops: it stays until the magnet ends.
    CoinMagnet& magnet = Copy<CoinMagnet>(2.0f);
    runner().UseConsumable(magnet);
    engine::Handle<engine::ParticleSystem> sparkle(magnet.particleSpawned());
    ASSERT_TRUE(sparkle);
    ASSERT_TRUE(sparkle->loop);
    Frames(60);
    EXPECT_FALSE(OutOfPlay(sparkle));
    ASSERT_TRUE(FramesUntil([&] { return runner().consumables().size() == 1; }, 120));
    // The sparkle is given one more frame after the magnet's end to go out of play.
    Frames(1);
    EXPECT_TRUE(OutOfPlay(sparkle));
}

TEST_F(PowerupTest, TheProfileIsPaidForEachPickup) {
    tarnwick_test::CapturedLog log;  // no cloud answers: the starting profile, kept in memory
    engine::WaitFor(PlayerData::Create());
    ASSERT_NE(PlayerData::instance(), nullptr);
    GameData& profile = PlayerData::instance()->gameData;
    const int coinsBefore = profile.coins;
    // Hides the fixture's member of the same name: from here the calls pay the real profile
    // instead of the test's counters.
    ProfileRunServices services;
    services.CreditCoin();
    services.CreditCoin();
    services.CreditPremium();
    services.RaiseDiamondBoardScore();
    EXPECT_EQ(profile.coins, coinsBefore + 2);
    EXPECT_EQ(profile.premium, 1);

    // A balance at its largest stays there.
    profile.coins = std::numeric_limits<int32_t>::max();
    services.CreditCoin();
    EXPECT_EQ(profile.coins, std::numeric_limits<int32_t>::max());
    PlayerData::SignOut();
    services.CreditCoin();  // no profile: nothing to pay, nothing breaks
}

TEST_F(PowerupTest, ACoinStillOnItsWayWhenTheRunEndsDoesNotComeBackWithTheNextRun) {
    // 15 units off, the coin is still on its way after the single frame that runs before the end.
    engine::Handle<engine::GameObject> coin(&CoinAt(RunnerBody() + glm::vec3(15, 0, 0)));
    coin->SetParent(&runner().gameObject(), true);  // as the magnet takes it
    collider().magnetCoins.emplace_back(coin);
    Frames(1);
    runner().StopMoving();
    track().End();
    Frames(1);

    track().Begin();
    Frames(1);
    // Unlike a collected coin, which waits in the pool, this one was destroyed, so its handle no
    // longer resolves and the new run cannot be handed it.
    EXPECT_FALSE(coin);
    EXPECT_TRUE(collider().magnetCoins.empty());
    EXPECT_EQ(runner().coins(), 0);
}
