/*
 * Plays the account flows of the start screen against a test server: signing up, logging in,
 * signing in automatically with saved credentials, and signing out. Each flow is judged by what
 * the player sees, by what the device keeps in its settings and secret storage, and by the profile
 * that gets loaded. Launch starts the game on the current device, and Until runs it until a
 * condition holds, because sign-in and loading finish some frames later. A separate TestDevice
 * acts as a second phone on the same server.
 */
#include "StartFixture.h"

using namespace start_test;
using game::PlayerAuthManager;

namespace {

constexpr const char* k_Password = "Secret.Pass1";

// The two halves live in different stores: the password in Secrets, the username in the plain
// settings. With nothing saved, the first gives an empty optional and the second an empty string.
std::optional<std::string> SavedPassword() { return engine::Device::Instance().Secrets().Get(PlayerAuthManager::PasswordKey); }
std::string SavedUsername() { return engine::Device::Instance().Settings().GetString(PlayerAuthManager::UsernameKey); }

}  // namespace

TEST(Credentials, UsernameAndPasswordRules) {
    struct Case {
        const char* username;
        bool valid;
    };
    // The accepted length runs from 3 to 20: the two long names have 20 and 21 characters. The
    // last name is short enough and fails because its accented letter is outside the plain
    // alphabet.
    for (const Case& c : {Case{"ab", false}, Case{"abc", true}, Case{"a2345678901234567890", true},
                          Case{"a23456789012345678901", false}, Case{"run ner", false}, Case{"run#ner", false},
                          Case{"r.u,n@n_e-r", true}, Case{"", false}, Case{"r\xC3\xA4nner", false}}) {
        SCOPED_TRACE(c.username);
        EXPECT_EQ(PlayerAuthManager::IsUsernameValid(c.username), c.valid);
    }
    // The symbol the rule names but its alphabet leaves out ("!") fails the password.
    EXPECT_TRUE(PlayerAuthManager::IsPasswordValid("Secret.Pass1"));
    EXPECT_FALSE(PlayerAuthManager::IsPasswordValid("Secret!Pass1"));
    // Each of these breaks a single rule while meeting the others: too short at 6 characters, no
    // capital letter, and no digit.
    EXPECT_FALSE(PlayerAuthManager::IsPasswordValid("Se.Pa1"));
    EXPECT_FALSE(PlayerAuthManager::IsPasswordValid("secret.pass1"));
    EXPECT_FALSE(PlayerAuthManager::IsPasswordValid("Secret.Passs"));
}

TEST_F(StartFixture, AFreshDeviceShowsTheSignInPanelWithNoMessageAndAMaskedPassword) {
    Launch();
    ASSERT_TRUE(Until([&] { return PanelShown(); }));
    EXPECT_EQ(Message(), "");
    EXPECT_FALSE(Menu().noInternetPanel->activeSelf());
    EXPECT_EQ(Menu().txtVersion->text, engine::Device::Instance().App().version());
    Type("runner_one", k_Password);
    // The field's limit equals the longest username the rule accepts, so typing cannot exceed it.
    EXPECT_EQ(Menu().txtUsername->characterLimit(), 20);
    EXPECT_EQ(Menu().txtPassword->characterLimit(), 30);
    EXPECT_EQ(Menu().txtPassword->DisplayText().find(k_Password), std::string::npos);
}

TEST_F(StartFixture, AnInvalidUsernameIsRefusedBeforeTheServiceAndTheButtonsComeBack) {
    Launch();
    for (const char* button : {"Login", "Signup"}) {
        SCOPED_TRACE(button);
        // The username is too short while the password is valid, so the message can only come from
        // the username check. Signup is pressed on the same panel right after Login was refused,
        // so it also depends on the panel accepting input again.
        Press(button, "ab", k_Password);
        EXPECT_EQ(Message(), PlayerAuthManager::k_InvalidUsername);
        EXPECT_EQ(Menu().txtMsg->color, PlayerAuthManager::k_Red);
    }
    // Still signed out after both refusals.
    EXPECT_FALSE(platform::AuthenticationService::Instance().isSignedIn());
}

TEST_F(StartFixture, SignUpCarriesThePreviousSeasonOverOnceAndSavesTheCredentialsSafely) {
    struct Case {
        const char* name;
        int version;  // 0: no file
        int coins, premium;
        int expectCoins, expectPremium;
    };
    // A balance of 0 coins counts as none and gives the starting 25000, while premium is carried
    // over separately, as 40 shows. A version 1 file has no premium, so the 9 passed to the writer
    // must come back as 0.
    for (const Case& c : {Case{"no file", 0, 0, 0, 25000, 0}, Case{"no coins", 12, 0, 40, 25000, 40},
                          Case{"coins kept", 5, 1200, 0, 1200, 0}, Case{"version 1 has no premium", 1, 300, 9, 300, 0}}) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so that neither the old save file nor the credentials of the
        // previous round can affect this one.
        NewDevice();
        if (c.version) WritePreviousSeason(game::PrevSaveFile::Write(c.version, c.coins, c.premium));
        Launch();
        ASSERT_TRUE(Until([&] { return PanelShown(); }));
        engine::GameObject* welcome = game->Find("StartCanvas/WelcomeBack");
        EXPECT_EQ(welcome->activeSelf(), c.version != 0);
        if (welcome->activeSelf()) {
            ASSERT_TRUE(game->ClickButton("StartCanvas/WelcomeBack/Card/Close"));
        }
        // The name is built from version and coins, for example season_5_1200, which keeps the
        // accounts distinct between rounds.
        const std::string username = std::string("season_") + std::to_string(c.version) + "_" + std::to_string(c.coins);
        Press("Signup", username, k_Password);
        EXPECT_EQ(Message(), PlayerAuthManager::k_SignupSucceeded);
        EXPECT_EQ(Menu().txtMsg->color, PlayerAuthManager::k_Green);
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(game::PlayerData::instance()->gameData.coins, c.expectCoins);
        EXPECT_EQ(game::PlayerData::instance()->gameData.premium, c.expectPremium);
        // Deleting the file and clearing the fetched values are both needed: either one left
        // behind could hand the same balance to the next account.
        EXPECT_FALSE(std::filesystem::exists(SaveFile()));
        EXPECT_EQ(game::PrevDataFetch::Instance()->coins, 0);
        EXPECT_EQ(game::PrevDataFetch::Instance()->premium, 0);
        game->Seconds(1.1);
        EXPECT_FALSE(PanelShown()) << "closed a second after the success";

        EXPECT_EQ(SavedUsername(), username);
        EXPECT_EQ(SavedPassword(), k_Password);
        // Writes the settings out first, because the search below reads files and would miss a
        // password still held only in memory.
        engine::Device::Instance().Settings().Save();
        EXPECT_EQ(PlainFiles().find(k_Password), std::string::npos) << "the password is in a plain file";
        EXPECT_FALSE(game->log().Contains(k_Password)) << "the password reached the log";

        // The stored profile holds the balance: a second phone signing in gets it.
        engine::WaitFor(game::PlayerData::instance()->WaitForSaves());
        TestDevice other(server.url());
        Await(other.auth.SignInWithUsernamePasswordAsync(username, k_Password));
        EXPECT_NE(other.Stored("saveData").find("\"coins\":" + std::to_string(c.expectCoins)), std::string::npos)
            << other.Stored("saveData");
    }

    // Once only: the next account made on this device gets the starting coins, not the old balance.
    game::PlayerAuthManager::Instance()->Signout();
    // Instance() is tested first because the menu may not exist while the start scene is being
    // loaded again.
    ASSERT_TRUE(Until([&] { return game::MenuHandler::Instance() && PanelShown(); }));
    Press("Signup", "second_account", k_Password);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(game::PlayerData::instance()->gameData.coins, 25000);
    EXPECT_EQ(game::PlayerData::instance()->gameData.premium, 0);
}

TEST_F(StartFixture, AFailedSignUpShowsTheServersReason) {
    TestDevice taken(server.url());
    taken.SignUp("taken_name");
    Launch();
    Press("Signup", "taken_name", k_Password);
    // Finding the prefix at position 0 and a longer text overall shows that the server's reason
    // follows the fixed message, without tying the test to its wording.
    EXPECT_EQ(Message().rfind(PlayerAuthManager::k_SignupFailed, 0), 0u) << Message();
    EXPECT_GT(Message().size(), std::string(PlayerAuthManager::k_SignupFailed).size());
    EXPECT_EQ(Menu().txtMsg->color, PlayerAuthManager::k_Red);
    EXPECT_TRUE(PanelShown());
    // Credentials are saved only after a success, so a refused name is not tried again at the next
    // start.
    EXPECT_EQ(SavedUsername(), "");
}

TEST_F(StartFixture, AWrongPasswordFailsWithTheServicesTextAndLeavesEverythingAsItWas) {
    TestDevice phone(server.url());
    phone.SignUp("wrong_pw", k_Password);
    Launch();
    ASSERT_TRUE(Until([&] { return PanelShown(); }));
    Press("Login", "wrong_pw", "Not.The.Pass1");
    EXPECT_EQ(Message().rfind(PlayerAuthManager::k_LoginFailed, 0), 0u) << Message();
    EXPECT_GT(Message().size(), std::string(PlayerAuthManager::k_LoginFailed).size());
    EXPECT_EQ(Menu().txtMsg->color, PlayerAuthManager::k_Red);
    EXPECT_TRUE(ButtonsEnabled());
    // Longer than the second after which a successful sign-in closes the panel, so a close wrongly
    // scheduled by the failure would show up here.
    game->Seconds(1.5);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(SavedUsername(), "");
    EXPECT_FALSE(SavedPassword());
    EXPECT_FALSE(game->log().Contains("Not.The.Pass1"));

    // The right one then signs in.
    Press("Login", "wrong_pw", k_Password);
    EXPECT_EQ(Message(), PlayerAuthManager::k_LoginSucceeded);
    EXPECT_TRUE(Loaded());
    EXPECT_EQ(SavedUsername(), "wrong_pw");
}

TEST_F(StartFixture, SavedCredentialsSignInAtStartWithTheProfileIntact) {
    Launch();
    ASSERT_TRUE(Until([&] { return PanelShown(); }));
    Press("Signup", "returning", k_Password);
    ASSERT_TRUE(Loaded());
    // Differs from the starting 25000, so reading it back after the relaunch proves that the
    // stored profile was loaded and not a new one created.
    game::PlayerData::instance()->gameData.coins = 31337;
    game::PlayerData::instance()->Save();
    Quit();

    Launch();
    ASSERT_TRUE(Until([&] { return Loaded(); }));
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Message(), "") << "the automatic sign-in shows no text";
    EXPECT_EQ(game::PlayerData::instance()->gameData.coins, 31337);
    EXPECT_TRUE(game->log().Contains("SignIn is successful."));
}

TEST_F(StartFixture, SavedCredentialsThatNoLongerWorkShowThePanelAndStaySaved) {
    // Stored directly, without an account on the server, so the automatic sign-in at launch is
    // bound to be refused.
    PlayerAuthManager::SaveCredentials("nobody_here", k_Password);
    Launch();
    ASSERT_TRUE(Until([&] { return PanelShown(); }));
    EXPECT_FALSE(Loaded());
    // A refused automatic sign-in leaves both halves in place; only signing out clears them.
    EXPECT_EQ(SavedUsername(), "nobody_here");
    EXPECT_EQ(SavedPassword(), k_Password);
}

TEST_F(StartFixture, ASavedUsernameWithoutPasswordCountsAsNothingSaved) {
    // Only half of the pair is stored, so no automatic sign-in is possible and the panel appears
    // without an error text.
    engine::Device::Instance().Settings().SetString(PlayerAuthManager::UsernameKey, "half_saved");
    Launch();
    ASSERT_TRUE(Until([&] { return PanelShown(); }));
    EXPECT_EQ(Message(), "");
}

TEST_F(StartFixture, APasswordLeftInThePlainSettingsMovesToTheSecureStorageAndSignsIn) {
    TestDevice phone(server.url());
    phone.SignUp("old_build", k_Password);
    engine::SettingsStore& settings = engine::Device::Instance().Settings();
    settings.SetString(PlayerAuthManager::UsernameKey, "old_build");
    // Puts the password under the same key but in the plain settings, and saves, so that it really
    // is on disk before the game starts.
    settings.SetString(PlayerAuthManager::PasswordKey, k_Password);
    settings.Save();
    Launch();
    ASSERT_TRUE(Until([&] { return Loaded(); }));
    EXPECT_FALSE(PanelShown());
    // The move has to remove the old entry as well as copy it. The search through the plain files
    // then confirms that it is gone from disk and not just from memory.
    EXPECT_FALSE(settings.HasKey(PlayerAuthManager::PasswordKey));
    EXPECT_EQ(SavedPassword(), k_Password);
    EXPECT_EQ(PlainFiles().find(k_Password), std::string::npos);
}

TEST_F(StartFixture, SignOutClearsTheCredentialsAndReturnsToTheEmptyPanel) {
    Launch();
    ASSERT_TRUE(Until([&] { return PanelShown(); }));
    Press("Signup", "leaving", k_Password);
    ASSERT_TRUE(Loaded());
    // Signing out from another scene shows that the manager outlives the start scene and can lead
    // back to it.
    game->world().LoadScene("Main");
    game->Frames(2);
    ASSERT_EQ(Scene(), "Main");

    PlayerAuthManager::Instance()->Signout();
    EXPECT_EQ(game::PlayerData::instance(), nullptr);
    EXPECT_FALSE(platform::AuthenticationService::Instance().isSignedIn());
    // All three conditions are needed: the scene's name can change before its menu exists, and the
    // menu can exist before the panel is shown.
    ASSERT_TRUE(Until([&] { return Scene() == "Start" && game::MenuHandler::Instance() && PanelShown(); }));
    EXPECT_EQ(SavedUsername(), "");
    EXPECT_FALSE(SavedPassword());
    EXPECT_EQ(Menu().txtUsername->text(), "");
    // The start scene has now been loaded twice while the manager persisted, so a second one would
    // appear here if loading the scene added its own.
    EXPECT_EQ(game->world().FindObjectsOfType<PlayerAuthManager>().size(), 1u) << "one manager for the session";

    // The new screen takes a sign-in again.
    Press("Login", "leaving", k_Password);
    EXPECT_EQ(Message(), PlayerAuthManager::k_LoginSucceeded);
    EXPECT_TRUE(Loaded());
}
