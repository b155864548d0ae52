/*
 * Runs the music player in a headless game and checks its fades, stem changes, restarts, volume
 * levels and mixer groups, together with the components that route a source and play the
 * countdown. Most tests sign in a profile, start a scene whose recipe builds the player, and then
 * reach it through its single static instance. Levels pass both ways between mixer and profile: a
 * new profile takes the mixer's and is saved, while a stored one overrides the mixer. Many checks
 * depend on how much time the frames add up to, at 0.02 s each.
 */
#include <gtest/gtest.h>

#include <string>

#include "SoundsFixture.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "game/Sounds/AssignOutputChannel.h"
#include "game/Sounds/CountdownSound.h"
#include "game/Sounds/MusicPlayer.h"
#include "game/scenes/MusicSetup.h"

using game::AssignOutputChannel;
using game::MusicPlayer;
using game::scenes::MusicSetup;

namespace {

// A music player with three stems heard from the given ratios, on the mixer of the game, its
// levels set as the scene's mixer would have them.
engine::SceneRecipe MusicScene(const char* name, float master = 0.0f, float music = 0.0f, float effects = 0.0f) {
    // The levels are captured by value, because the recipe is run after MusicScene has returned.
    return {name, [master, music, effects](engine::Scene& scene) {
                engine::GameObject& object = scene.world().CreateObject("MusicPlayer");
                auto& player = object.AddComponent<MusicPlayer>();
                player.mixer = MusicSetup::CreateMixer();
                player.mixer->SetFloat(MusicPlayer::k_MasterVolumeName, master);
                player.mixer->SetFloat(MusicPlayer::k_MusicVolumeName, music);
                player.mixer->SetFloat(MusicPlayer::k_MasterSFXVolumeName, effects);
                // The speed ratio from which each stem is heard: the first one always, the others
                // from half and from 0.8.
                const float ratios[] = {0.0f, 0.5f, 0.8f};
                for (float ratio : ratios) {
                    auto& source = object.CreateChild("Stem").AddComponent<engine::AudioSource>();
                    source.loop = true;
                    player.stems.push_back({&source, SoundsFixture::Silence("stem"), ratio});
                }
            }};
}

float VolumeOf(const MusicPlayer& player, size_t stem) { return player.stems[stem].source.Get()->volume(); }

struct MusicPlayerTest : SoundsFixture {
    // Follows the static instance without a check, so it may be called only after Start() has
    // built a scene with a music player.
    MusicPlayer& Player() { return *MusicPlayer::instance(); }
};

}  // namespace

TEST_F(MusicPlayerTest, AStemFadesInByExactStepsToMaxVolumeAndNoFurtherFromTheRatioItNamesOn) {
    SignIn();
    Start({MusicScene("Menu")});
    MusicPlayer& player = Player();
    player.maxVolume = 0.1f;
    // Starting the scene may already have made the first stem audible, so every fade is brought
    // back to zero.
    for (auto& stem : player.stems) stem.source.Get()->SetVolume(0.0f);

    // At 0.02 s a frame each step is 0.01; the stem heard from 0.5 is audible at exactly 0.5.
    for (int frame = 1; frame <= 14; ++frame) {
        player.UpdateVolumes(0.5f);
        SCOPED_TRACE(frame);
        EXPECT_LE(VolumeOf(player, 1), 0.1f);
        // Frame 3 gives 0.03, frame 10 reaches 0.1, and frames 11 to 14 must stay there. The
        // tolerance is for rounding in the repeated additions; the end value is checked exactly
        // below.
        EXPECT_NEAR(VolumeOf(player, 1), std::min(0.01f * frame, 0.1f), 1e-6f);
        EXPECT_EQ(VolumeOf(player, 2), 0.0f) << "the stem from 0.8 stays silent";
    }
    EXPECT_EQ(VolumeOf(player, 0), 0.1f);
    EXPECT_EQ(VolumeOf(player, 1), 0.1f) << "exactly maxVolume at the end of the fade";

    // Just under the stem's ratio of 0.5, so it fades out. Ten steps bring 0.1 down to 0, and the
    // two extra ones show that it does not go below.
    for (int frame = 0; frame < 12; ++frame) player.UpdateVolumes(0.49f);
    EXPECT_EQ(VolumeOf(player, 1), 0.0f) << "and back down to exactly silent";
    EXPECT_EQ(VolumeOf(player, 0), 0.1f);
}

TEST_F(MusicPlayerTest, AStemOutsideTheListIsRefusedAndLeavesEveryStemAsItWas) {
    SignIn();
    Start({MusicScene("Menu")});
    MusicPlayer& player = Player();
    // Holds the clips themselves, so the comparison is by identity: another clip in a stem's place
    // would be noticed even if it were just as silent.
    std::vector<std::shared_ptr<const engine::AudioClip>> before;
    for (const auto& stem : player.stems) before.push_back(stem.clip);
    // There are three stems, so 3 is the first index past the end and -1 lies before the start.
    for (int index : {3, 4, -1}) {
        SCOPED_TRACE(index);
        // Cleared each time, so the error must come from this index and not from the one before.
        game->log().Clear();
        player.SetStem(index, Silence("other"));
        EXPECT_TRUE(game->log().Contains(engine::LogLevel::Error, "Trying to set an undefined stem"));
        EXPECT_EQ(player.GetStem(index), nullptr);
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(player.stems[i].clip, before[i]);
    }
    auto tune = Silence("tune");
    // After the refusals a valid index still works.
    player.SetStem(0, tune);
    EXPECT_EQ(player.GetStem(0), tune);
}

TEST_F(MusicPlayerTest, ARestartStartsEveryStemTogetherSilentThenMakesTheAlwaysHeardOnesAudible) {
    SignIn();
    Start({MusicScene("Menu")});
    MusicPlayer& player = Player();
    auto tune = Silence("tune");
    // The checks that follow run before any frame, so they see the state right after the restart:
    // all stems playing from 0 in step, and none audible yet.
    MusicPlayer::PlayTune(tune);
    for (size_t i = 0; i < player.stems.size(); ++i) {
        engine::AudioSource& source = *player.stems[i].source.Get();
        EXPECT_TRUE(source.isPlaying()) << i;
        EXPECT_EQ(source.volume(), 0.0f) << i;
        EXPECT_EQ(source.time(), 0.0f) << i;
    }
    EXPECT_EQ(player.stems[0].source.Get()->clip(), tune);
    // Three frames make 0.06 s. The stem with ratio 0 then goes straight to maxVolume, with no
    // fade, while the others stay silent.
    game->Frames(3);  // past 0.05 s
    EXPECT_EQ(VolumeOf(player, 0), player.maxVolume);
    EXPECT_EQ(VolumeOf(player, 1), 0.0f);
    EXPECT_EQ(VolumeOf(player, 2), 0.0f);

    // The same tune again is not a change: nothing restarts.
    game->Frames(5);
    // The frames before this moved the playing position on, so a restart would show as a jump back
    // to 0.
    const float time = player.stems[0].source.Get()->time();
    MusicPlayer::PlayTune(tune);
    EXPECT_EQ(player.stems[0].source.Get()->time(), time);
}

TEST_F(MusicPlayerTest, TheFirstStartOfANewProfileTakesTheMixersLevelsAndSavesThem) {
    game::PlayerData& profile = SignIn();
    // The marker for a level never chosen; it is what makes the start take the mixer's values.
    ASSERT_EQ(profile.gameData.masterVolume, game::GameData::k_VolumeNotSet);
    const size_t saves = cloud->SentProfiles().size();
    // Three different levels, so two of them swapped on the way to the profile would be noticed.
    Start({MusicScene("Menu", -6.0f, -12.0f, -3.0f)});
    WaitForSaves();
    EXPECT_EQ(profile.gameData.masterVolume, -6.0f);
    EXPECT_EQ(profile.gameData.musicVolume, -12.0f);
    EXPECT_EQ(profile.gameData.masterSFXVolume, -3.0f);
    // One save for all three levels together, not one for each.
    EXPECT_EQ(cloud->SentProfiles().size(), saves + 1);
    EXPECT_EQ(Stored().musicVolume, -12.0f);
    EXPECT_TRUE(Player().stems[0].source.Get()->isPlaying()) << "and the music starts";

    // Every later start puts the stored levels into the mixer, whatever the mixer had.
    game::PlayerData& again = Restart();
    EXPECT_EQ(again.gameData.musicVolume, -12.0f);
    const size_t savesBefore = cloud->SentProfiles().size();
    // The mixer begins at 0 in all three, so the levels checked below can only have come from the
    // profile.
    Start({MusicScene("Menu", 0.0f, 0.0f, 0.0f)});
    WaitForSaves();
    const engine::AudioMixer& mixer = *Player().mixer;
    EXPECT_EQ(mixer.GetFloat(MusicPlayer::k_MasterVolumeName), -6.0f);
    EXPECT_EQ(mixer.GetFloat(MusicPlayer::k_MusicVolumeName), -12.0f);
    EXPECT_EQ(mixer.GetFloat(MusicPlayer::k_MasterSFXVolumeName), -3.0f);
    EXPECT_EQ(cloud->SentProfiles().size(), savesBefore) << "nothing new to save";
}

TEST_F(MusicPlayerTest, TheMusicPlaysBeforeAnyoneSignsInAndEachPlayersLevelsComeWithTheirSignIn) {
    Start({MusicScene("Start", -9.0f, -9.0f, -9.0f)});
    EXPECT_TRUE(Player().stems[0].source.Get()->isPlaying());
    EXPECT_EQ(game::PlayerData::instance(), nullptr) << "the music player loads no profile for nobody";
    // Not even a request to load may have gone out while nobody is signed in.
    EXPECT_TRUE(cloud->loads.empty());

    // The player signs in with levels stored by an earlier session.
    game::GameData stored;
    stored.masterVolume = -1.0f;
    stored.musicVolume = -2.0f;
    stored.masterSFXVolume = -3.0f;
    cloud->stored[game::SaveDocument::k_GameDataKey] = game::SaveDocument::WriteGameData(stored);
    // The game's frames keep running while the profile loads, for at most 20 so that a stuck load
    // cannot hang the test. Two more give the music player time to notice the new profile.
    const auto signIn = [&] {
        engine::Task<void> task = game::PlayerData::Create();
        for (int i = 0; i < 20 && !task.isDone(); ++i) game->Frames(1);
        game->Frames(2);
    };
    signIn();
    EXPECT_EQ(Player().mixer->GetFloat(MusicPlayer::k_MusicVolumeName), -2.0f);

    // Another player signs in on this device after a sign-out: their levels, not the last one's.
    game::PlayerData::SignOut();
    // Frames pass with nobody signed in, so the music player can see the sign-out before the next
    // profile arrives.
    game->Frames(2);
    stored.musicVolume = -30.0f;
    cloud->stored[game::SaveDocument::k_GameDataKey] = game::SaveDocument::WriteGameData(stored);
    signIn();
    EXPECT_EQ(Player().mixer->GetFloat(MusicPlayer::k_MusicVolumeName), -30.0f);
}

TEST_F(MusicPlayerTest, TheFirstMusicPlayerStaysForTheProcessAndLaterCopiesRemoveThemselves) {
    SignIn();
    // Paused on purpose, so the check below proves that the music player's start lifts the pause.
    engine::AudioListener::SetPause(true);
    engine::Device::Instance().App().SetTargetFrameRate(60);
    Start({MusicScene("Start"), MusicScene("Main")});
    MusicPlayer* first = MusicPlayer::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine::Device::Instance().App().targetFrameRate(), MusicPlayer::k_TargetFrameRate);
    EXPECT_FALSE(engine::AudioListener::pause());

    // This scene builds a second music player; the frames after the load give it time to remove
    // itself.
    ASSERT_TRUE(game->LoadScene("Main"));
    game->Frames(3);
    EXPECT_EQ(MusicPlayer::instance(), first);
    EXPECT_EQ(game->world().FindObjectsOfType<MusicPlayer>().size(), 1u);
    EXPECT_TRUE(first->stems[0].source.Get()->isPlaying()) << "its music went on across the load";
}

TEST_F(MusicPlayerTest, TheGamesMusicPlayerHasTheTuneAndTheRunsLayersThroughTheMusicGroup) {
    SignIn();
    auto tune = Silence("tune");
    // The game's own setup is built here in place of MusicScene, so the stems, ratios and levels
    // are the real ones.
    Start({{"Start", [tune](engine::Scene& scene) { MusicSetup::Build(scene.world(), tune); }}});
    MusicPlayer& player = Player();
    ASSERT_EQ(player.stems.size(), 3u);
    EXPECT_EQ(player.stems[0].clip, tune);
    const float ratios[] = {0.0f, MusicSetup::k_DrumsFrom, MusicSetup::k_ArpeggioFrom};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const engine::AudioSource& source = *player.stems[i].source.Get();
        EXPECT_EQ(player.stems[i].startingSpeedRatio, ratios[i]);
        EXPECT_NE(player.stems[i].clip, nullptr);
        EXPECT_TRUE(source.loop);
        ASSERT_NE(source.outputGroup(), nullptr);
        EXPECT_EQ(source.outputGroup()->path(), "Master/Music");
    }
    // Each level moves its own group: the music's leaves the effects alone.
    EXPECT_EQ(player.mixer->GetFloat(MusicPlayer::k_MasterSFXVolumeName), MusicSetup::k_EffectsDecibels);
    const float effects = engine::AudioMixer::DecibelsToGain(MusicSetup::k_EffectsDecibels);
    ASSERT_TRUE(player.mixer->SetFloat(MusicPlayer::k_MusicVolumeName, -80.0f));
    // By the usual formula -80 dB would still be a gain of 0.0001; the mixer is expected to count
    // it as full silence.
    EXPECT_EQ(player.mixer->FindGroup("Master/Music")->gain(), 0.0f);
    EXPECT_EQ(player.mixer->FindGroup("Master/SFX")->gain(), effects);
    ASSERT_TRUE(player.mixer->SetFloat(MusicPlayer::k_MasterVolumeName, -80.0f));
    // The effects' own level has not changed: a group's gain includes that of the group above it,
    // so silencing the master silences it too.
    EXPECT_EQ(player.mixer->FindGroup("Master/SFX")->gain(), 0.0f);
}

TEST_F(MusicPlayerTest, AnOutputChannelRoutesToTheGroupOfExactlyItsNameOrSaysWhyNot) {
    SignIn();
    Start({MusicScene("Menu")});
    // Its path contains the parent's name, so a search by part of a path finds both groups and the
    // exact name has to decide.
    Player().mixer->AddGroup("Pickups", "Master/SFX");  // also matches "SFX"
    engine::World& world = game->world();
    // The source is added before the channel, because routing happens as the channel is added: the
    // first check below runs no frame in between.
    const auto route = [&](const char* name, bool withSource, const std::string& group) -> engine::GameObject& {
        engine::GameObject& object = world.CreateObject(name);
        if (withSource) object.AddComponent<engine::AudioSource>();
        AssignOutputChannel::AddTo(object, group);
        return object;
    };

    engine::GameObject& effect = route("Effect", true, AssignOutputChannel::k_EffectsGroup);
    EXPECT_EQ(effect.GetComponent<engine::AudioSource>()->outputGroup()->path(), "Master/SFX");

    game->log().Clear();
    engine::GameObject& lost = route("Lost", true, "Voices");
    EXPECT_TRUE(game->log().Contains(engine::LogLevel::Error, "Could not find any group called Voices"));
    // A name that matches nothing leaves the source without a group instead of falling back to
    // another one.
    EXPECT_EQ(lost.GetComponent<engine::AudioSource>()->outputGroup(), nullptr);

    game->log().Clear();
    engine::GameObject& silent = route("Silent", false, AssignOutputChannel::k_EffectsGroup);
    // Gives the component, which has no source to route, a frame in which to remove itself.
    game->Frames(1);
    EXPECT_TRUE(game->log().Contains(engine::LogLevel::Error,
                                     "That object don't have any audio source, can't change it's output"));
    EXPECT_TRUE(game->log().Contains("Silent"));
    EXPECT_EQ(silent.GetComponent<AssignOutputChannel>(), nullptr) << "the component removes itself";
}

TEST_F(MusicPlayerTest, TheCountdownPlaysOnceEachTimeItIsSwitchedOnAndThenSwitchesItselfOff) {
    Start({{"Run", [](engine::Scene& scene) {
                engine::GameObject& object = scene.world().CreateObject("Countdown");
                object.AddComponent<engine::AudioSource>().SetClip(SoundsFixture::Silence("beep", 0.1f));
                object.AddComponent<game::CountdownSound>();
                // Switched off while the scene is built, so that each round below begins with
                // switching it on.
                object.SetActive(false);
            }}});
    engine::GameObject& countdown = *game->Find("Countdown");
    // The second round shows that the object can be used again: it is switched off after playing,
    // not destroyed, so the reference stays good.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        countdown.SetActive(true);
        EXPECT_TRUE(countdown.GetComponent<engine::AudioSource>()->isPlaying());
        game->Frames(4);  // 0.08 s of the 0.1 s clip
        EXPECT_TRUE(countdown.activeSelf());
        // Six frames in all make 0.12 s, past the end of the 0.1 s clip.
        game->Frames(2);
        EXPECT_FALSE(countdown.activeSelf());
    }
}
