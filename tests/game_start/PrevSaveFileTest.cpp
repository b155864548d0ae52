/*
 * Builds previous-season saves in memory with PrevSaveFile::Write, damages some of them byte by
 * byte, and checks what PrevSaveFile::Read still gets out of them. The parser tests work on
 * strings alone; the later ones run PrevDataFetch in a headless game through the Reader fixture,
 * which puts the bytes on the simulated device before the scene loads. One rule joins the two
 * halves: balances read ahead of a break are kept, but a file that is not complete does not open
 * the welcome panel.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/harness/HeadlessGame.h"
#include "engine/ui/Text.h"
#include "game/PlayerData/PrevDataFetch.h"
#include "game/PlayerData/PrevSaveFile.h"
#include "tests/support/TempFolder.h"

using game::PrevSaveFile;

TEST(PrevSaveFile, EveryVersionYieldsItsBalancesAndReadsToItsEnd) {
    for (int version = 1; version <= 12; ++version) {
        SCOPED_TRACE(version);
        const auto contents = PrevSaveFile::Read(PrevSaveFile::Write(version, 120, 7));
        EXPECT_TRUE(contents.complete);
        EXPECT_EQ(contents.version, version);
        EXPECT_EQ(contents.coins, 120);
        // Version 1 has no premium field, so the 7 given to Write is dropped and Read reports no
        // value rather than zero.
        EXPECT_EQ(contents.premium, version >= 2 ? std::optional<int>(7) : std::nullopt);
    }
    // Versions 5 and 6 have the fields of 4; 11 those of 10; a later version reads as 12.
    auto bodyOf = [](int version) { return PrevSaveFile::Write(version, 1, 2).substr(4); };
    EXPECT_EQ(bodyOf(5), bodyOf(4));
    EXPECT_EQ(bodyOf(6), bodyOf(4));
    EXPECT_EQ(bodyOf(11), bodyOf(10));
    std::string later = PrevSaveFile::Write(12, -5, 2);
    // The version is stored low byte first, so this turns 12 into 40 and leaves the body as
    // version 12 wrote it. The -5 also shows that coins are read as a signed number.
    later[0] = 40;
    EXPECT_TRUE(PrevSaveFile::Read(later).complete);
    EXPECT_EQ(PrevSaveFile::Read(later).coins, -5);
}

TEST(PrevSaveFile, AFileCutAnywhereKeepsWhatWasReadAndIsNeverComplete) {
    const std::string whole = PrevSaveFile::Write(12, 120, 7);
    // Four bytes of version and four of coins: a piece of 7 bytes yields no coins, one of 8 does.
    const size_t afterCoins = 8;
    // Version 12 begins with the same fields as version 2, so the size of a version 2 file is also
    // the offset where the premium ends in the longer one.
    const size_t afterPremium = PrevSaveFile::Write(2, 120, 7).size();  // version 2 ends at its premium
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const auto contents = PrevSaveFile::Read(std::string_view(whole).substr(0, length));
        EXPECT_FALSE(contents.complete);
        EXPECT_EQ(contents.coins.has_value(), length >= afterCoins);
        EXPECT_EQ(contents.premium.has_value(), length >= afterPremium);
    }
}

TEST(PrevSaveFile, LengthsThatLieEndTheReading) {
    // version 3, coins 9, then the fields up to premium, then a text whose length is far past the end.
    std::string lying = PrevSaveFile::Write(2, 9, 4);
    // With the version byte raised to 3, the reader expects more fields after the premium, where a
    // version 2 file would have ended.
    lying[0] = 3;
    lying += std::string("\x01\x00\x00\x00", 4);        // one (text, integer) pair
    // Each byte carries seven bits, lowest group first, and a set top bit means another byte
    // follows: 28 ones, then 7 shifted left by 28, give 2147483647.
    lying += std::string("\xFF\xFF\xFF\xFF\x07", 5);    // a length of 2^31 - 1
    auto contents = PrevSaveFile::Read(lying);
    EXPECT_FALSE(contents.complete);
    EXPECT_EQ(contents.coins, 9);
    EXPECT_EQ(contents.premium, 4);

    // A length of more than 32 bits, and one of six groups.
    for (const std::string& length : {std::string("\xFF\xFF\xFF\xFF\x1F", 5), std::string("\x80\x80\x80\x80\x80\x01", 6)}) {
        std::string file = PrevSaveFile::Write(2, 9, 4);
        file[0] = 3;
        // The first length adds the five bits of 0x1F above the 28 before them, 33 in all; the
        // second sets bit 35 with its sixth byte.
        file += std::string("\x01\x00\x00\x00", 4) + length;
        EXPECT_FALSE(PrevSaveFile::Read(file).complete);
    }

    // A list that claims two billion elements.
    std::string huge = PrevSaveFile::Write(1, 5, 0).substr(0, 8) + std::string("\xFF\xFF\xFF\x7F", 4) + "12345678";
    // Eight bytes follow the count, enough for one pair, so the reading has to end on missing
    // bytes while the coins ahead of the list survive.
    contents = PrevSaveFile::Read(huge);
    EXPECT_FALSE(contents.complete);
    EXPECT_EQ(contents.coins, 5);
    // A negative count is an empty list.
    std::string negative = PrevSaveFile::Write(1, 5, 0);
    // The count sits at offset 8, after version and coins, and four 0xFF bytes make it -1. Its
    // pairs have to go too, because an empty list leaves the reader at offset 12.
    negative.replace(8, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    negative.erase(12, 16);  // the two pairs
    EXPECT_TRUE(PrevSaveFile::Read(negative).complete);
}

namespace {

struct Reader : ::testing::Test {
    tarnwick_test::TempFolder folder;
    engine::HeadlessGame game;
    game::PrevDataFetch* reader = nullptr;
    engine::GameObject* panel = nullptr;
    engine::Text* message = nullptr;

    void SetUp() override { engine::Device::Instance().Configure(folder.Path()); }
    void TearDown() override { engine::Device::Instance().Shutdown(); }

    void Start(const std::optional<std::string>& file) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the scene loads.
        if (file) std::ofstream(folder.Path() / "save.txt", std::ios::binary) << *file;
        game.SetBuildList({{"Start", [this](engine::Scene& scene) {
                                engine::GameObject& object = scene.world().CreateObject("Welcome");
                                message = &object.AddComponent<engine::Text>();
                                object.SetActive(false);
                                panel = &object;
                                reader = &scene.world().CreateObject("Reader").AddComponent<game::PrevDataFetch>();
                                reader->pnlWelcomeBack = panel;
                                reader->txtMessage = message;
                            }}});
        ASSERT_TRUE(game.LoadScene("Start"));
        game.Frames(1);
    }
};

}  // namespace

TEST_F(Reader, NoFileIsLoggedAndShowsNothing) {
    Start(std::nullopt);
    EXPECT_TRUE(game.log().Contains("File not Found!"));
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(reader->coins, 0);
    EXPECT_EQ(reader->premium, 0);
}

TEST_F(Reader, AWholeFileGreetsThePlayerWithBothBalances) {
    Start(PrevSaveFile::Write(12, 120, 7));
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(message->text,
              "Welcome to Tarnwick Season 2! \r\n\r\nYou've collected 120 Diamonds & 7 TarnCoins in Season 1. \r\nTo "
              "transfer your inventory to Season 2, please create a new account using the 'Sign Up' button and we'll "
              "securely tranfer all your inventories to your cloud account!\r\n\r\nThank you for playing and enjoy "
              "the new season!");
    EXPECT_TRUE(game.log().Contains("Diamond Coin: 120"));
    EXPECT_TRUE(game.log().Contains("Premium Coin: 7"));
}

TEST_F(Reader, AVersionOneFileReportsNoPremium) {
    // The 99 has no field to go into in version 1; the missing premium reaches the component and
    // its message as 0.
    Start(PrevSaveFile::Write(1, 64, 99));
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(reader->coins, 64);
    EXPECT_EQ(reader->premium, 0);
    EXPECT_NE(message->text.find("64 Diamonds & 0 TarnCoins"), std::string::npos);
}

TEST_F(Reader, AFileEndingInsideItsLaterFieldsKeepsTheBalancesButShowsNoPanel) {
    const std::string v6 = PrevSaveFile::Write(6, 300, 12);
    // A version 6 file is a prefix of the version 12 one apart from its version number, so one
    // byte more lands just inside the next field, well past both balances.
    std::string cut = PrevSaveFile::Write(12, 300, 12).substr(0, v6.size() + 1);  // into the text after the missions
    Start(cut);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(reader->coins, 300);
    EXPECT_EQ(reader->premium, 12);
    EXPECT_FALSE(game.log().Contains(engine::LogLevel::Error, ""));
}
