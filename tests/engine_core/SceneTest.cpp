/*
 * Checks how a World loads, replaces, adds and unloads scenes. Each entry in the build list pairs
 * a name with a recipe that fills the scene with objects; here a recipe makes one root whose
 * Recorder writes to the fixture's journal. The calls ending in Now act at once, while the others
 * wait for the end of the frame, so an engine step must come before their effect is checked.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/support/CapturedLog.h"

using namespace engine;
using namespace tarnwick_test;

namespace {

struct SceneFixture : ::testing::Test {
    World world;
    Engine engine{world};
    std::vector<std::string> journal;

    void SetUp() override {
        auto simple = [this](const char* root) {
            // The recipe runs later, on each load, so it holds the root name by value; the pointer
            // stays valid because the names are string literals.
            return [this, root](Scene&) {
                auto& recorder = world.CreateObject(root).AddComponent<Recorder>();
                // The journal is attached after AddComponent returns, so hooks that run inside
                // that call leave no entry.
                recorder.journal = &journal;
                recorder.label = root;
            };
        };
        world.SetBuildList({{"Consent", simple("ConsentRoot")}, {"Start", simple("StartRoot")},
                            {"Main", simple("MainRoot")}, {"shop", simple("ShopRoot")}});
    }
};

}  // namespace

using Scenes = SceneFixture;

TEST_F(Scenes, LoadByNameOrIndexReplacesTheSceneAtTheEndOfTheFrame) {
    ASSERT_TRUE(world.LoadSceneNow("Start"));
    EXPECT_EQ(world.activeScene().name(), "Start");
    // The index counts from zero in the build list, so 2 is "Main".
    world.LoadScene(2);
    EXPECT_NE(world.Find("StartRoot"), nullptr) << "the change waits for the end of the frame";
    engine.Step();
    EXPECT_EQ(world.activeScene().name(), "Main");
    EXPECT_EQ(world.activeScene().buildIndex(), 2);
    EXPECT_EQ(world.Find("StartRoot"), nullptr);
    EXPECT_NE(world.Find("MainRoot"), nullptr);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "StartRoot:destroy"), journal.end());
}

TEST_F(Scenes, AdditiveLoadAndUnloadKeepTheActiveScene) {
    world.LoadSceneNow("Main");
    world.LoadScene("shop", LoadSceneMode::Additive);
    engine.Step();
    EXPECT_EQ(world.activeScene().name(), "Main");
    EXPECT_NE(world.Find("ShopRoot"), nullptr);
    EXPECT_EQ(world.Find("ShopRoot")->scene().name(), "shop");
    // Objects made while the shop is open go to the active scene.
    EXPECT_EQ(world.CreateObject("made").scene().name(), "Main");
    world.UnloadScene("shop");
    engine.Step();
    EXPECT_EQ(world.Find("ShopRoot"), nullptr);
    EXPECT_NE(world.Find("MainRoot"), nullptr);
    // Only "Main" is left; the persistent scene is not counted among the loaded ones.
    EXPECT_EQ(world.loadedScenes().size(), 1u);
}

TEST_F(Scenes, KeptObjectsSurviveLoadsAndReloadRebuilds) {
    world.LoadSceneNow("Start");
    GameObject& music = world.CreateObject("MusicPlayer");
    world.DontDestroyOnLoad(music);
    // Handles can be asked whether their object still exists after a load, which a plain reference
    // or pointer cannot answer.
    Handle<GameObject> kept(&music);
    Handle<GameObject> startRoot(world.Find("StartRoot"));
    world.LoadSceneNow("Main");
    EXPECT_TRUE(kept);
    EXPECT_FALSE(startRoot);
    Handle<GameObject> mainRoot(world.Find("MainRoot"));
    world.ReloadActiveScene();
    // Like LoadScene, the reload takes effect at the end of the frame; until then the old root is
    // still there.
    engine.Step();
    EXPECT_FALSE(mainRoot) << "reload makes fresh objects";
    EXPECT_NE(world.Find("MainRoot"), nullptr);
    EXPECT_TRUE(kept);
}

TEST_F(Scenes, UnknownScenesAreLoggedAndChangeNothing) {
    CapturedLog capture;
    world.LoadSceneNow("Start");
    EXPECT_FALSE(world.LoadSceneNow("Nowhere"));
    // The list has four entries, so index 9 is out of range and is refused just like an unknown
    // name.
    EXPECT_FALSE(world.LoadSceneNow(9));
    EXPECT_FALSE(world.UnloadSceneNow("Nowhere"));
    EXPECT_EQ(world.activeScene().name(), "Start");
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Nowhere"));
}

TEST(SceneRecipe, IsGivenTheSceneItBuildsWithItsWorld) {
    World world;
    const Scene* given = nullptr;
    world.SetBuildList({{"Main", [&](Scene& scene) {
                             given = &scene;
                             // Runs inside LoadSceneNow, so the scene must already know its world
                             // while its recipe is still building it.
                             EXPECT_EQ(&scene.world(), &world);
                             scene.world().CreateObject("Root");
                         }}});
    ASSERT_TRUE(world.LoadSceneNow("Main"));
    ASSERT_EQ(given, &world.activeScene());
    ASSERT_NE(world.Find("Root"), nullptr);
    EXPECT_EQ(&world.Find("Root")->scene(), given);
    EXPECT_EQ(&world.persistentScene().world(), &world);
}
