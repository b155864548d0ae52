/*
 * Clicks through the settings popup, the data deletion question and the terms screen in a headless
 * game, and compares the places where a choice can live: the audio mixer, the profile in memory
 * and the profile stored in the cloud. The game-driven tests sign in before they start their
 * one-scene game, since the screens work on the signed-in profile. Saves run asynchronously, so a
 * test that expects one waits for it before it reads the stored copy.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SoundsFixture.h"
#include "engine/audio/AudioMixer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "game/UI/LicenceDisplayer.h"
#include "game/UI/Settings/SettingPopup.h"
#include "game/scenes/MusicSetup.h"
#include "game/scenes/SettingsScreens.h"

using game::SettingPopup;
using game::scenes::SettingsScreens;

namespace {

constexpr const char* k_Popup = "Canvas/SettingPopup";
constexpr const char* k_Confirmation = "Canvas/DataDeleteConfirmation";

// The mixer is made before any scene and shared with the screens, so a test can read or change the
// same levels the sliders act on. TearDown destroys the game before these members go, which keeps
// the captured this valid for as long as the scene's callbacks can run.
struct SettingsTest : SoundsFixture {
    std::shared_ptr<engine::AudioMixer> mixer = game::scenes::MusicSetup::CreateMixer();
    SettingsScreens screens;
    int loadoutRefreshes = 0;

    // The loadout's canvas with the two popups and a settings button, as the loadout builds them.
    void StartLoadout() {
        Start({{"Main", [this](engine::Scene& scene) {
                    engine::GameObject& canvas = scene.world().CreateObject("Canvas");
                    canvas.AddComponent<engine::Canvas>();
                    screens = SettingsScreens::Build(canvas, [this] { ++loadoutRefreshes; }, mixer);
                    screens.AddOpenButton(canvas, {1.0f, 1.0f}, {-90.0f, -40.0f});
                }}});
    }
    // Valid only after StartLoadout, because the scene recipe is what fills screens. SliderAt has
    // the same precondition: it dereferences the lookup, so the named slider must exist under the
    // popup's card.
    SettingPopup& Popup() { return *screens.settings.Get(); }
    engine::Slider& SliderAt(const char* name) {
        return *game->Get<engine::Slider>(std::string(k_Popup) + "/Card/" + name);
    }
};

// Ties a slider to the mixer parameter and the profile field it must drive. The field is a pointer
// to member, so one loop can check a different float of GameData on each round.
struct SliderCase {
    const char* slider;
    const char* parameter;
    float game::GameData::*field;
};
const SliderCase k_Sliders[] = {
    {"MasterSlider", SettingPopup::k_MasterVolumeFloatName, &game::GameData::masterVolume},
    {"MusicSlider", SettingPopup::k_MusicVolumeFloatName, &game::GameData::musicVolume},
    {"MasterSFXSlider", SettingPopup::k_MasterSFXVolumeFloatName, &game::GameData::masterSFXVolume},
};

}  // namespace

// The mapping is decibels = 80 * value - 80, so 0.25 gives 20 - 80 = -60. These quarters are exact
// in binary floating point, which is why both directions can be compared with EXPECT_EQ.
TEST(SettingPopupTest, ASlidersPlaceIsLinearInDecibelsFromMinus80To0) {
    const struct {
        float value;
        float decibels;
    } cases[] = {{0.0f, -80.0f}, {0.25f, -60.0f}, {0.5f, -40.0f}, {0.75f, -20.0f}, {1.0f, 0.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(SettingPopup::SliderToDecibels(c.value), c.decibels) << c.value;
        EXPECT_EQ(SettingPopup::DecibelsToSlider(c.decibels), c.value) << c.decibels;
    }
}

TEST_F(SettingsTest, EachSliderSetsItsMixerLevelAndProfileFieldAndOpeningShowsTheMixersLevels) {
    game::PlayerData& profile = SignIn();
    StartLoadout();
    ASSERT_TRUE(game->ClickButton("Canvas/SettingsButton"));
    EXPECT_TRUE(game->IsActive(k_Popup));
    for (const SliderCase& c : k_Sliders) {
        SCOPED_TRACE(c.slider);
        // One SetValue has to reach two places at once: the live mixer, so the change is heard,
        // and the profile in memory, so a later save can store it.
        SliderAt(c.slider).SetValue(0.25f);
        EXPECT_EQ(mixer->GetFloat(c.parameter), -60.0f);
        EXPECT_EQ(profile.gameData.*(c.field), -60.0f);

        // The popup opened again shows what the mixer holds.
        mixer->SetFloat(c.parameter, -20.0f);
        // Opening goes the other way, from mixer to slider: -20 dB becomes (-20 + 80) / 80 = 0.75.
        // Placing the slider fires its change handling too, so the profile ends up with the
        // mixer's level, whatever it held before.
        Popup().Open();
        EXPECT_EQ(SliderAt(c.slider).value(), 0.75f);
        EXPECT_EQ(profile.gameData.*(c.field), -20.0f) << "placing the slider writes its level back";
    }
}

TEST_F(SettingsTest, TheLevelsReachTheCloudOnlyWhenThePopupClosesAndThenInOneSave) {
    game::PlayerData& profile = SignIn();
    // A stored level that none of the later slider values produces, so finding -10 in the cloud
    // proves that nothing has been written since.
    profile.gameData.musicVolume = -10.0f;
    profile.Save();
    WaitForSaves();
    StartLoadout();
    ASSERT_TRUE(game->ClickButton("Canvas/SettingsButton"));
    // Counted after the popup has opened, so that only saves caused by moving the sliders or
    // closing the popup make a difference.
    const size_t saves = cloud->SentProfiles().size();
    for (float value : {0.1f, 0.4f, 0.5f}) SliderAt("MusicSlider").SetValue(value);
    SliderAt("MasterSlider").SetValue(0.9f);
    // Gives a save started by a slider time to reach the cloud; without the frames and the wait,
    // the unchanged count would prove nothing.
    game->Frames(5);
    WaitForSaves();
    EXPECT_EQ(cloud->SentProfiles().size(), saves) << "a player who leaves the game now keeps the old level in the cloud";
    EXPECT_EQ(Stored().musicVolume, -10.0f);

    ASSERT_TRUE(game->ClickButton(std::string(k_Popup) + "/Card/Close"));
    WaitForSaves();
    EXPECT_FALSE(game->IsActive(k_Popup));
    EXPECT_EQ(cloud->SentProfiles().size(), saves + 1);
    // Only the last of the three music values counts: 80 * 0.5 - 80 = -40. The master level needs
    // a tolerance, because 0.9 has no exact float and the result lands just beside -8.
    EXPECT_EQ(Stored().musicVolume, -40.0f);
    EXPECT_NEAR(Stored().masterVolume, -8.0f, 1e-4f);
}

TEST_F(SettingsTest, ConfirmedDeletionResetsTheProfileButKeepsNameContactTermsAndVolumes) {
    game::PlayerData& profile = SignIn();
    game::GameData& data = profile.gameData;
    // Every value here differs from what a reset leaves or is one the reset must keep, so the
    // checks at the end can tell the two groups apart.
    data.coins = 3;
    data.premium = 40;
    data.characters = {"Quillan", "Nora"};
    data.previousName = "Ada";
    data.inputNameDone = true;
    data.email = "ada@example.com";
    data.instagram = "@ada";
    data.licenceAccepted = true;
    data.masterVolume = -5.0f;
    data.musicVolume = -15.0f;
    data.masterSFXVolume = -25.0f;
    profile.Save();
    WaitForSaves();
    // The music player has put the player's levels into the mixer.
    mixer->SetFloat(SettingPopup::k_MasterVolumeFloatName, -5.0f);
    // Needed because opening the popup copies the mixer's levels into the profile; with other
    // levels in the mixer, the volumes would change before any deletion. The three levels map to
    // 0.9375, 0.8125 and 0.6875, which are exact, so they survive the trip through the sliders
    // unchanged.
    mixer->SetFloat(SettingPopup::k_MusicVolumeFloatName, -15.0f);
    mixer->SetFloat(SettingPopup::k_MasterSFXVolumeFloatName, -25.0f);
    StartLoadout();

    ASSERT_TRUE(game->ClickButton("Canvas/SettingsButton"));
    ASSERT_TRUE(game->ClickButton(std::string(k_Popup) + "/Card/DeleteData"));
    ASSERT_TRUE(game->IsActive(k_Confirmation));
    ASSERT_TRUE(game->ClickButton(std::string(k_Confirmation) + "/Card/Deny"));
    EXPECT_FALSE(game->IsActive(k_Confirmation));
    EXPECT_EQ(game::PlayerData::instance()->gameData.coins, 3) << "denied: nothing changes";
    EXPECT_EQ(loadoutRefreshes, 0);

    ASSERT_TRUE(game->ClickButton(std::string(k_Popup) + "/Card/DeleteData"));
    ASSERT_TRUE(game->ClickButton(std::string(k_Confirmation) + "/Card/Confirm"));
    WaitForSaves();
    EXPECT_FALSE(game->IsActive(k_Confirmation));
    EXPECT_EQ(loadoutRefreshes, 1) << "the loadout shows the reset profile";
    // Checks the profile in memory and the cloud's copy alike, since a reset that was not saved
    // would bring the old data back at the next load. The profile is fetched through instance()
    // again, so the check does not depend on the reset keeping the same object.
    for (const game::GameData& after : {game::PlayerData::instance()->gameData, Stored()}) {
        EXPECT_EQ(after.coins, 25000);
        EXPECT_EQ(after.premium, 0);
        EXPECT_EQ(after.characters, std::vector<std::string>{"Quillan"});
        EXPECT_EQ(after.previousName, "Ada");
        EXPECT_TRUE(after.inputNameDone);
        EXPECT_EQ(after.email, "ada@example.com");
        EXPECT_EQ(after.instagram, "@ada");
        EXPECT_TRUE(after.licenceAccepted);
        EXPECT_EQ(after.masterVolume, -5.0f);
        EXPECT_EQ(after.musicVolume, -15.0f);
        EXPECT_EQ(after.masterSFXVolume, -25.0f);
    }
    EXPECT_EQ(game::PlayerData::instance()->missions.size(), 3u);
}

namespace {

// Builds only the terms on an otherwise empty canvas. Sign in first: whether they appear depends
// on the profile's licenceAccepted.
struct TermsTest : SoundsFixture {
    void StartWithTerms() {
        Start({{"Main", [](engine::Scene& scene) {
                    engine::GameObject& canvas = scene.world().CreateObject("Canvas");
                    canvas.AddComponent<engine::Canvas>();
                    SettingsScreens::BuildTerms(canvas);
                }}});
    }
};

}  // namespace

TEST_F(TermsTest, ANewPlayerSeesTheTermsAndRefusingThemClosesTheGame) {
    SignIn();
    StartWithTerms();
    ASSERT_TRUE(game->IsActive("Canvas/Terms"));
    EXPECT_NE(game->TextOf("Canvas/Terms/Text").value_or("").find("Accept"), std::string::npos)
        << "the text from content/terms.txt";
    // Checked before the click, so that the quit request afterwards can only come from Refuse.
    EXPECT_FALSE(engine::Device::Instance().App().isQuitRequested());
    ASSERT_TRUE(game->ClickButton("Canvas/Terms/Refuse"));
    EXPECT_TRUE(engine::Device::Instance().App().isQuitRequested());
    EXPECT_FALSE(Stored().licenceAccepted);
}

TEST_F(TermsTest, AcceptedTermsAreStoredAndNotShownAgainAfterARestart) {
    SignIn();
    StartWithTerms();
    ASSERT_TRUE(game->ClickButton("Canvas/Terms/Accept"));
    WaitForSaves();
    EXPECT_FALSE(game->IsActive("Canvas/Terms"));
    EXPECT_TRUE(Stored().licenceAccepted);

    // Restart drops the game and the profile in memory and loads again from the cloud, so this
    // flag can only come from the stored copy.
    EXPECT_TRUE(Restart().gameData.licenceAccepted);
    StartWithTerms();
    EXPECT_FALSE(game->IsActive("Canvas/Terms"));
    EXPECT_FALSE(engine::Device::Instance().App().isQuitRequested());
}
