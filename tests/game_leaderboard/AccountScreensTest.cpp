// The name entry, the contact details screen and the password screen, typed into and clicked
// through the UI, against the real server.

#include "BoardsFixture.h"

using namespace tarnwick_test;

namespace {
// The tests find widgets by their path in the scene, so these prefixes must match the object names
// the screens are built with. Each test types or sets text, presses a button, then checks the
// status line, the profile in memory and what the service stored. Input that breaks a local rule
// is answered at once, while anything that needs the service is awaited with RunUntil, which keeps
// running frames until the answer shows.
const std::string k_Box = "LeaderboardCanvas/NameEntry/Box/";
const std::string k_Account = "LeaderboardCanvas/Account/";
const std::string k_Password = "LeaderboardCanvas/Password/";
}  // namespace

// Starts each test with a signed-up player who has no display name yet and with the name entry
// already open. The profile does hold newbie's contact details, so a test that checks stored
// details has to type different ones.
struct NameEntryTest : BoardsFixture {
    void SetUp() override {
        BoardsFixture::SetUp();
        SignInMe("newbie", /*named=*/false);
        StartGame();
        screens.OpenNameEntry();
        game->Frames(1);
    }
    // The fields are reset first so that nothing from an earlier case is left in them. A failed
    // ASSERT here only leaves Fill; the calling test carries on.
    void Fill(const std::string& name, const std::string& email, const std::string& handle) {
        screens.nameEntry->RestFields();
        ASSERT_TRUE(game->Type(k_Box + "Name", name));
        ASSERT_TRUE(game->Type(k_Box + "Email", email));
        ASSERT_TRUE(game->Type(k_Box + "Instagram", handle));
    }
    std::string Status() { return screens.nameEntry->statusMsg->text; }
    bool StatusShown() { return screens.nameEntry->statusMsg->gameObject().activeSelf(); }
};

TEST_F(NameEntryTest, InputsThatBreakARuleAreRefusedWithTheirMessage) {
    // The game stands still while the name entry is open, and the scale going back to 1 is what
    // the later tests take as the end of a submission.
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    struct Case {
        std::string name, email, handle, message;
    };
    // Each case breaks one rule only, so the expected message does not depend on the order of the
    // checks. The handle "a b" has three characters as typed but two once its space is dropped.
    // The bad addresses lack a dot in the domain, have a one-letter ending, or have nothing before
    // the @.
    const std::vector<Case> cases{
        {"ab", "ann@example.com", "ann_runs", "Name must be atleast 3 characters long"},
        {"  ", "ann@example.com", "ann_runs", "Name must be atleast 3 characters long"},
        {"Ann", "ann@example.com", "a b", "Instagram Username must be atleast 3 characters long"},
        {"Ann", "ann@example", "ann_runs", "Invalid Email"},
        {"Ann", "ann@example.c", "ann_runs", "Invalid Email"},
        {"Ann", "@example.com", "ann_runs", "Invalid Email"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.email + " / " + c.handle);
        Fill(c.name, c.email, c.handle);
        ASSERT_TRUE(game->ClickButton(k_Box + "Submit"));
        EXPECT_TRUE(StatusShown());
        EXPECT_EQ(Status(), c.message);
    }
    // Nothing reached the service and the game still stands.
    EXPECT_FALSE(OwnEntry(*me, k_MainBoard));
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(screens.nameEntryScreen->activeSelf());
}

TEST_F(NameEntryTest, ASubmittedNameIsStoredUniquePutsThePlayerOnTheBoardsAndTheGameGoesOn) {
    // Set before the submission, because the post that follows the naming takes its score from
    // here; the main board entry is checked for the same 75 below.
    Client().boardsScore.MainBoardScore = 75.0;
    Fill("Ann B", "ann@example.com", "ann runs");
    ASSERT_TRUE(game->ClickButton(k_Box + "Submit"));
    // RunUntil measures its limit in real time, so the wait can still end while the game's own
    // time stands still.
    ASSERT_TRUE(RunUntil([&] { return engine::Time::timeScale() == 1.0f; }));

    const game::GameData& profile = game::PlayerData::instance()->gameData;
    EXPECT_TRUE(profile.inputNameDone);
    EXPECT_EQ(profile.previousName.substr(0, 6), "Ann_B#");  // the typed name, made unique
    // "Ann_B#" is six characters and the suffix that makes the name unique adds four, giving 10.
    // The space in the name becomes an underscore, while the one in the handle is simply removed.
    EXPECT_EQ(profile.previousName.size(), 10u);
    EXPECT_EQ(profile.email, "ann@example.com");
    EXPECT_EQ(profile.instagram, "annruns");
    EXPECT_EQ(Status(), "Your UserName: " + profile.previousName);
    EXPECT_EQ(screens.nameEntry->statusMsg->color, glm::vec4(0, 1, 0, 1));
    EXPECT_FALSE(screens.nameEntry->submitBtn->gameObject().activeSelf());
    EXPECT_EQ(Await(me->auth.GetPlayerNameAsync()), profile.previousName);

    auto main = OwnEntry(*me, k_MainBoard);
    ASSERT_TRUE(main);
    EXPECT_DOUBLE_EQ(main->score, 75.0);
    // The metadata is stored as JSON text, so it is parsed before comparing and the order of its
    // keys does not matter.
    EXPECT_EQ(nlohmann::json::parse(main->metadata),
              (nlohmann::json{{"Email", "ann@example.com"}, {"Instagram", "annruns"}}));
    EXPECT_TRUE(OwnEntry(*me, k_WeeklyBoard));
    EXPECT_TRUE(OwnEntry(*me, k_DiamondBoard));
    EXPECT_TRUE(Client().isMainDataLoaded && Client().isWeeklyDataLoaded && Client().isDiamondDataLoaded);
    EXPECT_TRUE(Client().isLeaderBoardInitialized);

    // The panel goes 1.7 s later, in game time.
    game->Seconds(1.5);
    EXPECT_TRUE(screens.nameEntryScreen->activeSelf());
    // 1.5 s and 0.3 s make 1.8 s, just past the 1.7 s at which the panel goes.
    game->Seconds(0.3);
    EXPECT_FALSE(screens.nameEntryScreen->activeSelf());
}

TEST_F(NameEntryTest, BoardsThatWillNotReloadAfterTheNameStillLetTheGameGoOn) {
    // A client asking for more entries than the service gives on a page: the posts go through,
    // the loads are refused.
    Client().entriesToTake = 101;
    Fill("Cal", "cal@example.com", "cal_runs");
    ASSERT_TRUE(game->ClickButton(k_Box + "Submit"));
    ASSERT_TRUE(RunUntil([&] { return engine::Time::timeScale() == 1.0f; }));
    EXPECT_TRUE(game::PlayerData::instance()->gameData.inputNameDone);
    EXPECT_EQ(game::PlayerData::instance()->gameData.previousName.substr(0, 4), "Cal#");
    // Shows that the loads really were refused, so the name was kept and the game resumed without
    // them.
    EXPECT_FALSE(Client().isMainDataLoaded);
    game->Seconds(1.8);
    EXPECT_FALSE(screens.nameEntryScreen->activeSelf());
}

TEST_F(NameEntryTest, AFailedSubmissionKeepsThePanelAndItsInputsForAnotherTry) {
    // The inputs below pass every local rule, so with the player signed out the failure comes from
    // the submission itself.
    Await(me->auth.SignOutAsync());
    Fill("Dee", "dee@example.com", "dee_runs");
    ASSERT_TRUE(game->ClickButton(k_Box + "Submit"));
    ASSERT_TRUE(RunUntil([&] { return StatusShown(); }));
    EXPECT_EQ(Status(), "Something went wrong try again !!!!");
    EXPECT_FALSE(screens.nameEntry->loadingText->gameObject().activeSelf());
    EXPECT_TRUE(screens.nameEntry->submitBtn->gameObject().activeSelf());
    EXPECT_EQ(screens.nameEntry->nameInput->text(), "Dee");
    EXPECT_FALSE(game::PlayerData::instance()->gameData.inputNameDone);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
}

using AccountScreensTest = BoardsFixture;

TEST_F(AccountScreensTest, ContactDetailsAreSavedTrimmedAndOnlyWhenChanged) {
    SignInMe("eli");
    StartGame();
    screens.OpenAccount();
    // The fields are filled some time after the screen opens, so the test waits for the name
    // before reading the others.
    ASSERT_TRUE(RunUntil([&] { return !screens.credentials->inputUsername->text().empty(); }));
    EXPECT_EQ(screens.credentials->inputUsername->text(), myName);
    EXPECT_TRUE(screens.credentials->inputUsername->readOnly());
    EXPECT_EQ(screens.credentials->inputEmail->text(), "eli@example.com");
    EXPECT_EQ(screens.credentials->inputInstagram->text(), "eli_runs");

    struct Case {
        std::string email, handle;
        std::string message;  // empty: nothing shown
        std::string storedEmail, storedHandle;
    };
    const glm::vec4 red(1, 0, 0, 1), green(0, 1, 0, 1);
    // The cases run in order on one profile. The first three must leave the stored details as they
    // were, and only the last replaces them. There " eli new runs " becomes "elinewruns", losing
    // its inner spaces as well as the outer ones.
    const std::vector<Case> cases{
        {"eli@example.com", "  eli_runs ", "", "eli@example.com", "eli_runs"},  // the same once trimmed
        {"eli@example.com", "ab", "Instagram Username must be atleast 3 characters long", "eli@example.com",
         "eli_runs"},
        {"eli@examplecom", "eli_new", "Invalid Email", "eli@example.com", "eli_runs"},
        {"eli@new.example.org", " eli new runs ", "Credentials Updated Successfully!", "eli@new.example.org",
         "elinewruns"},
    };
    auto* status = screens.credentials->statusMsg.Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email + " / " + c.handle);
        // Hidden before each save, so that a visible line can only come from this press and the
        // unchanged case can show that nothing appears.
        status->gameObject().SetActive(false);
        screens.credentials->inputEmail->SetText(c.email);
        screens.credentials->inputInstagram->SetText(c.handle);
        ASSERT_TRUE(game->ClickButton(k_Account + "Save"));
        EXPECT_EQ(status->gameObject().activeSelf(), !c.message.empty());
        if (!c.message.empty()) {
            EXPECT_EQ(status->text, c.message);
            EXPECT_EQ(status->color, c.message == "Credentials Updated Successfully!" ? green : red);
        }
        const game::GameData& profile = game::PlayerData::instance()->gameData;
        EXPECT_EQ(profile.email, c.storedEmail);
        EXPECT_EQ(profile.instagram, c.storedHandle);
    }
    // The new details reach the cloud, and the boards with the next post.
    engine::WaitFor(game::PlayerData::instance()->WaitForSaves());
    EXPECT_NE(me->Stored("saveData").find("elinewruns"), std::string::npos);
    Drive(Client().UpdateMainBoardScore());
    EXPECT_EQ(nlohmann::json::parse(OwnEntry(*me, k_MainBoard)->metadata)["Instagram"], "elinewruns");

    // Hiding the screen clears its status line.
    ASSERT_TRUE(game->ClickButton(k_Account + "Close"));
    EXPECT_FALSE(status->gameObject().activeSelf());
    // The last save left the line green, so red here means that hiding the screen also put the
    // colour back.
    EXPECT_EQ(status->color, red);
}

TEST_F(AccountScreensTest, APasswordTheServiceRefusesKeepsTheSavedOneAndAGoodOneReplacesIt) {
    SignInMe("fay");
    auto& device = engine::Device::Instance();
    // This is the name SignInMe registered: "user_", then "fay", then 1 for the first phone. The
    // password screen shows it from the settings, while the password is kept in the secrets.
    device.Settings().SetString("PlayerUsername", "user_fay1");
    ASSERT_TRUE(device.Secrets().Set("PlayerPassword", "Secret.Pass1"));
    StartGame();
    // Shown and hidden several times: one press still sends one change.
    for (int i = 0; i < 3; ++i) {
        screens.OpenPassword();
        game->Frames(1);
        screens.passwordScreen->SetActive(false);
        game->Frames(1);
    }
    screens.OpenPassword();
    game->Frames(1);
    EXPECT_EQ(screens.password->inputUsername->text(), "user_fay1");
    // The current password is filled in but must not be readable on the screen.
    EXPECT_EQ(screens.password->inputCurrentPassword->DisplayText().find("Secret"), std::string::npos);
    EXPECT_EQ(screens.password->txtPlayerID->text, me->auth.playerId());
    auto* status = screens.password->statusMsg.Get();

    ASSERT_TRUE(game->Type(k_Password + "NewPassword", "short"));
    ASSERT_TRUE(game->ClickButton(k_Password + "Save"));
    ASSERT_TRUE(RunUntil([&] { return status->gameObject().activeSelf(); }));
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the text begins with the prefix.
    EXPECT_EQ(status->text.rfind("Invalid Password! ", 0), 0u);
    EXPECT_GT(status->text.size(), std::string("Invalid Password! ").size());  // the service's reason follows
    EXPECT_EQ(status->color, glm::vec4(1, 0, 0, 1));
    // A refused change must not touch the saved password, which is still the one the service
    // accepts.
    EXPECT_EQ(device.Secrets().Get("PlayerPassword"), "Secret.Pass1");

    // The refused text is cleared first, so that the field holds nothing but the new password.
    screens.password->inputNewPassword->SetText("");
    ASSERT_TRUE(game->Type(k_Password + "NewPassword", "Better.Pass2"));
    ASSERT_TRUE(game->ClickButton(k_Password + "Save"));
    // The refusal was still showing before this press, so the wait relies on the press hiding it;
    // otherwise it would end at once on the old text.
    ASSERT_TRUE(RunUntil([&] { return status->gameObject().activeSelf(); }));
    EXPECT_EQ(status->text, "Credentials Updated Successfully!");
    EXPECT_EQ(device.Secrets().Get("PlayerPassword"), "Better.Pass2");
    // After a success the screen closes by itself, within this 1.1 s of game time, and takes its
    // status line with it.
    game->Seconds(1.1);
    EXPECT_FALSE(screens.passwordScreen->activeSelf());
    EXPECT_FALSE(status->gameObject().activeSelf());

    // Signing in from a second device proves that the service itself holds the new password, not
    // just this phone's secrets.
    TestDevice other(server.url());
    Await(other.auth.SignInWithUsernamePasswordAsync("user_fay1", "Better.Pass2"));
}
