// The missions popup: its rows as the player's missions stand, and claiming a reward.

#include "ScreensFixture.h"

#include "game/Missions/SingleRunMission.h"
#include "game/UI/AdsForMission.h"
#include "game/UI/MissionEntry.h"

namespace flow_screens_test {

struct MissionScreenTest : ScreensFixture {
    // Returns the player's own list by reference, so a test can replace the whole set before the
    // game starts and see later changes to it.
    std::vector<std::shared_ptr<game::MissionBase>>& Missions() { return game::PlayerData::instance()->missions; }

    // The rows as shown, in order: the live children of the list.
    std::vector<engine::GameObject*> Rows() {
        // Destroyed children may still be in the list and hidden ones are not rows the player
        // sees, so both are left out. Fetch the rows again after each change, since old pointers
        // may belong to rows that are gone.
        std::vector<engine::GameObject*> rows;
        for (const auto& child : missions.popup->missionPlace->children())
            if (!child->isDestroyed() && child->activeSelf()) rows.push_back(child.get());
        return rows;
    }
    // The row must carry a MissionEntry, as the component is dereferenced without a check. Slots
    // without a mission are read through AdsForMission instead.
    static game::MissionEntry& Entry(engine::GameObject* row) { return *row->GetComponent<game::MissionEntry>(); }

    // Progress is set directly, so a mission can start at any point, even past its target.
    static std::shared_ptr<game::MissionBase> SingleRun(float progress, float target, int reward) {
        auto mission = std::make_shared<game::SingleRunMission>();
        mission->progress = progress;
        mission->max = target;
        mission->reward = reward;
        return mission;
    }
};

// Completion compares the exact progress with the target: 499.9 of 500 is still open and reads
// "499 / 500", while 620 of 500 is complete and swaps its progress text and reward picture for the
// claim button.
TEST_F(MissionScreenTest, RowsShowProgressOrTheClaimButton) {
    Missions() = {SingleRun(499.9f, 500.0f, 2), SingleRun(620.0f, 500.0f, 3), SingleRun(0.0f, 1000.0f, 1)};
    StartGame();
    ASSERT_TRUE(game->ClickButton("LoadoutCanvas/MissionsButton").ok());
    game->Frames(1);
    ASSERT_TRUE(missions.panel->activeSelf());
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);

    game::MissionEntry& nearly = Entry(rows[0]);
    EXPECT_EQ(nearly.descText->text, "Run 500m in a single run");
    EXPECT_EQ(nearly.rewardText->text, "2");
    EXPECT_EQ(nearly.progressText->text, "499 / 500") << "fractions are dropped, not rounded up";
    EXPECT_TRUE(nearly.progressText->gameObject().activeSelf());
    EXPECT_FALSE(nearly.claimButton->gameObject().activeSelf());
    EXPECT_EQ(nearly.background->color, nearly.notCompletedColor);

    game::MissionEntry& past = Entry(rows[1]);
    EXPECT_TRUE(past.claimButton->gameObject().activeSelf()) << "progress past the target is complete";
    EXPECT_FALSE(past.progressText->gameObject().activeSelf());
    EXPECT_FALSE(past.RewardImage->gameObject().activeSelf());
    EXPECT_EQ(past.background->color, past.completedColor);
}

TEST_F(MissionScreenTest, ClaimingPaysOnceAndANewMissionTakesTheLastPlace) {
    auto done = SingleRun(700.0f, 500.0f, 3);
    auto first = SingleRun(10.0f, 1000.0f, 1);
    auto last = SingleRun(20.0f, 1500.0f, 2);
    Missions() = {first, done, last};
    Profile().premium = 4;
    StartGame();
    missions.Open();
    game->Frames(1);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // This refers to a button inside a row that the claim removes, so it is used only before the
    // next frame.
    engine::Button& claim = *Entry(rows[1]).claimButton;

    claim.onClick.Invoke();
    claim.onClick.Invoke();  // a second tap on the same row before it goes
    game->Frames(1);

    // The 4 owned plus the reward of 3 makes 7; a second payment would make 10.
    EXPECT_EQ(Profile().premium, 7) << "the reward is paid once";
    ASSERT_EQ(Missions().size(), 3u);
    EXPECT_EQ(Missions()[0], first);
    EXPECT_EQ(Missions()[1], last);
    // The pointers are compared, so this asks for a different mission object, whatever its kind or
    // numbers.
    EXPECT_NE(Missions()[2], done);
    rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Entry(rows[0]).progressText->text, "10 / 1000");
    EXPECT_EQ(Entry(rows[1]).progressText->text, "20 / 1500");
    // The test does not fix which mission is drawn, so the row is checked against that mission's
    // own description.
    EXPECT_EQ(Entry(rows[2]).descText->text, Missions()[2]->GetMissionDesc());
}

TEST_F(MissionScreenTest, SlotsWithoutAMissionShowTheEmptyRowWithItsOfferHidden) {
    Missions() = {SingleRun(1.0f, 500.0f, 1)};
    StartGame();
    missions.Open();
    game->Frames(1);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 1; i < rows.size(); ++i) {
        auto* slot = rows[i]->GetComponent<game::AdsForMission>();
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->missionUI.Get(), missions.popup.Get());
        EXPECT_FALSE(slot->adsButton->gameObject().activeSelf());
        EXPECT_FALSE(slot->newMissionText->gameObject().activeSelf());
    }
    // Called directly, without the hidden ad button. The new mission takes the first empty slot,
    // and the list stays at three rows.
    rows[1]->GetComponent<game::AdsForMission>()->AddNewMission();
    game->Frames(1);
    EXPECT_EQ(Missions().size(), 2u);
    rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1]->GetComponent<game::MissionEntry>(), nullptr);
}

}  // namespace flow_screens_test
