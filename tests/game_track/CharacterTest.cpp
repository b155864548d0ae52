/*
 * Exercises the character components one by one: which accessories a hero shows, what the animator
 * state callbacks do to the run, how poses differ, and how the pin finds its character. The
 * accessory and pin tests use a bare hero assembled by hand, while the pose test instantiates one
 * from the game's content and the hit test builds a whole run. In the hit test control goes from
 * the animator's Hit state back to the track manager, so it needs a run that is already past its
 * countdown.
 */
#include "TrackFixture.h"

#include "engine/animation/Animator.h"
#include "game/Characters/Character.h"
#include "game/Characters/CharacterPose.h"
#include "game/Characters/RandomAnimation.h"
#include "game/Characters/RestartRunning.h"
#include "game/Characters/fixedPosition.h"

using namespace game;

namespace {

struct CharacterTest : TrackFixture {
    // Builds a hero with the given number of accessories per group. Everything is added between
    // BeginAssembly and EndAssembly, so the lists are filled before the assembly closes.
    Character& MakeCharacter(int head, int neck, int hand) {
        world.BeginAssembly();
        engine::GameObject& root = world.CreateObject("Hero");
        auto& character = root.AddComponent<Character>();
        // Items are numbered from 0 within their group: a head count of 3 gives head0, head1 and
        // head2. The accessory takes its object's name, which is what the name lookups are
        // compared with.
        auto add = [&](Character::AccessoryList& list, int count, const char* group) {
            for (int i = 0; i < count; ++i) {
                engine::GameObject& item = root.CreateChild(std::string(group) + std::to_string(i));
                auto& accessory = item.AddComponent<CharacterAccessories>();
                accessory.accessoryName = item.name();
                list.emplace_back(&accessory);
            }
        };
        add(character.headAccessories, head, "head");
        add(character.neckAccessories, neck, "neck");
        add(character.handAccessories, hand, "hand");
        world.EndAssembly();
        return character;
    }

    // Reads each item's own active flag in list order, so the result can be compared with a row of
    // expected flags.
    static std::vector<bool> Visible(const Character::AccessoryList& list) {
        std::vector<bool> shown;
        for (const auto& accessory : list) shown.push_back(accessory->gameObject().activeSelf());
        return shown;
    }
};

}  // namespace

TEST_F(CharacterTest, AtMostOneAccessoryOfAGroupIsShown) {
    Character& hero = MakeCharacter(3, 2, 0);
    struct Case {
        int index;
        std::vector<bool> head;
    };
    // All rows run on the same hero, so each one starts from what the row before left shown. Going
    // from 1 to 0 thus proves that the earlier item is hidden again.
    const Case cases[] = {
        {1, {false, true, false}},
        {0, {true, false, false}},
        {-1, {false, false, false}},  // nothing worn
        {3, {false, false, false}},   // beyond the list: nothing shown either
    };
    for (const Case& c : cases) {
        hero.ShowAccessories(c.index, 0, 5);  // the empty hand group is left alone
        EXPECT_EQ(Visible(hero.headAccessories), c.head) << "index " << c.index;
        EXPECT_EQ(Visible(hero.neckAccessories), (std::vector<bool>{true, false}));
    }
    // With three head items, 2 is the last valid index; -1 and 3 lie just outside and both give
    // "none".
    EXPECT_EQ(Character::AccessoryNameAt(hero.headAccessories, 2), "head2");
    EXPECT_EQ(Character::AccessoryNameAt(hero.headAccessories, -1), "none");
    EXPECT_EQ(Character::AccessoryNameAt(hero.headAccessories, 3), "none");
}

TEST_F(CharacterTest, RandomAnimationDrawsWithinItsCount) {
    world.BeginAssembly();
    auto& animator = world.CreateObject("Animated").AddComponent<engine::Animator>();
    animator.SetGraph(engine::AnimatorGraph::Parse(
        R"({"parameters": [{"name": "Variant", "type": "int", "default": 7}], "states": [{"name": "Idle"}]})", "test"));
    world.EndAssembly();

    // A count of 0 or 1 leaves only one possible draw, 0. The parameter is set to 7 first, so a 0
    // can come only from OnStateEnter.
    for (int count : {0, 1}) {
        RandomAnimation pick;
        pick.parameter = "Variant";
        pick.count = count;
        animator.SetInteger("Variant", 7);
        pick.OnStateEnter(animator);
        EXPECT_EQ(animator.GetInteger("Variant"), 0) << "count " << count;
    }
    RandomAnimation pick;
    pick.parameter = "Variant";
    pick.count = 3;
    std::set<int> seen;
    // With even draws, the chance that 200 of them miss one of three values is negligible, so the
    // exact set can be expected.
    for (int i = 0; i < 200; ++i) {
        pick.OnStateEnter(animator);
        seen.insert(animator.GetInteger("Variant"));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(CharacterTest, TheHitStateRestartsTheWorldOnlyWhenTheRunnerLives) {
    game::LocalRunServices services;
    scenes::RunWorld run;
    BuildRun(&services, run);
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself before it uses a half-built run.
    ASSERT_FALSE(HasFatalFailure());
    run.trackManager->SetTrackSeed(3);
    run.trackManager->Begin();
    Frames(250);  // past the countdown
    ASSERT_TRUE(run.trackManager->isMoving());
    Character* hero = run.characterController->character.Get();
    ASSERT_NE(hero, nullptr);
    engine::Animator& animator = *hero->animator;

    // The dead round comes first because it leaves the runner stopped; the living round then has
    // to bring the animator out of Dead and set the track moving again.
    for (bool dead : {true, false}) {
        run.characterController->StopMoving();
        ASSERT_FALSE(run.trackManager->isMoving());
        animator.SetBool("Dead", dead);
        if (!dead) animator.SetTrigger("Hit");
        else animator.Play("Hit");
        // Ninety frames cover the 0.9 seconds as long as a frame lasts more than 0.01 seconds,
        // leaving time for the state that follows Hit.
        Frames(90);  // the hit animation lasts 0.9 seconds
        EXPECT_EQ(run.trackManager->isMoving(), !dead) << (dead ? "dead" : "alive");
        EXPECT_EQ(animator.currentStateName(), dead ? "Dead" : "Running");
    }
    // The margin of 0.3 leaves room for speed gained between the restart and the last frame.
    EXPECT_LT(run.trackManager->speed(), run.trackManager->minSpeed + 0.3f) << "the restart starts from the minimum speed";
}

TEST_F(CharacterTest, PosesTellTheStatesApart) {
    auto content = content::ContentLibrary::Instance().Ensure(world);
    ASSERT_TRUE(content);
    engine::GameObject& hero = content.value()->FindCharacter("Quillan")->Instantiate();
    auto* pose = hero.GetComponent<CharacterPose>();
    ASSERT_NE(pose, nullptr);
    engine::GameObject* hips = hero.FindChild("Hips");
    ASSERT_NE(hips, nullptr);

    // Each state is boiled down to one vector, the hips' position plus the summed Euler angles of
    // three parts. It has no physical meaning and serves only as a fingerprint, compared with
    // those of all the states before it: five states make ten pairs.
    std::map<std::string, glm::vec3> hipsAt;
    for (const char* state : {"Running", "Jumping", "Sliding", "Hit", "Dead"}) {
        pose->Apply(state, 0.25f);
        EXPECT_EQ(pose->shownState(), state);
        glm::vec3 signature = hips->transform().localPosition();
        for (const char* part : {"Hips/LegL", "Hips/Torso", "Hips/Torso/ArmL"})
            signature += glm::eulerAngles(hero.FindChild(part)->transform().localRotation());
        for (const auto& [other, seen] : hipsAt)
            EXPECT_GT(glm::length(seen - signature), 0.1f) << state << " looks like " << other;
        hipsAt[state] = signature;
    }
}

TEST_F(CharacterTest, FixedPositionWithoutACharacterDoesNothing) {
    world.BeginAssembly();
    auto& pin = world.CreateObject("Pin").AddComponent<fixedPosition>();
    world.EndAssembly();
    // With no character in the world the pin must get through its updates with an empty reference.
    // It keeps looking, as the hero made below is found within one frame.
    Frames(2);
    EXPECT_FALSE(pin.go);

    Character& hero = MakeCharacter(0, 0, 0);
    Frames(1);
    EXPECT_EQ(pin.go.Get(), &hero);
    EXPECT_EQ(hero.transform().localPosition(), glm::vec3(0, 0.5f, 0));
}
