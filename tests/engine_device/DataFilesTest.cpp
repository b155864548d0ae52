/*
 * Checks reading, atomic writing and removing of files, mostly through the ways they fail. Results
 * carry either a value or an error text, and each failure is provoked by putting a folder or a
 * file where the other is expected, which works even when the tests run as root. The error texts
 * are matched in part, to show which step failed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/device/DataFiles.h"
#include "tests/support/Files.h"
#include "tests/support/TempFolder.h"

namespace DataFiles = engine::DataFiles;
using namespace tarnwick_test;

TEST(DataFiles, AMissingFileReadsAsNothingAndAnUnreadableOneAsAFailure) {
    TempFolder folder;
    // The result has two layers: the outer one says whether reading worked, the inner one whether
    // there was a file at all. A missing file is a success without content.
    auto missing = DataFiles::Read(folder / "none.json");
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(missing.value().has_value());

    WriteText(folder / "empty.json", "");
    auto empty = DataFiles::Read(folder / "empty.json");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty.value().has_value()) << "an empty file is there";
    EXPECT_EQ(*empty.value(), "");

    // A folder opens but does not read, whoever runs the test.
    std::filesystem::create_directory(folder / "folder.json");
    auto unreadable = DataFiles::Read(folder / "folder.json");
    ASSERT_FALSE(unreadable);
    EXPECT_NE(unreadable.error().find("cannot read"), std::string::npos) << unreadable.error();
}

TEST(DataFiles, AWriteThatFailsSaysWhyAndLeavesTheOldFile) {
    TempFolder folder;
    ASSERT_TRUE(DataFiles::WriteAtomically(folder / "save.json", "old"));
    auto read = DataFiles::Read(folder / "save.json");
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value().value_or(""), "old");

    // Its folder is a file: nothing can be written below it.
    WriteText(folder / "blocked", "a file");
    auto blocked = DataFiles::WriteAtomically(folder / "blocked" / "save.json", "new");
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().find("is not a folder"), std::string::npos) << blocked.error();
    EXPECT_FALSE(DataFiles::CreateFolder(folder / "blocked" / "below"));

    // The file to replace is a folder with something in it: the rename fails.
    std::filesystem::create_directories(folder / "taken.json" / "inside");
    // The error names the rename, so writing the temporary file beside the target had worked. That
    // is why its removal is checked as well.
    auto taken = DataFiles::WriteAtomically(folder / "taken.json", "new");
    ASSERT_FALSE(taken);
    EXPECT_NE(taken.error().find("cannot rename"), std::string::npos) << taken.error();
    EXPECT_FALSE(std::filesystem::exists(folder / "taken.json.tmp")) << "the temporary file is cleaned up";
    EXPECT_EQ(ReadText(folder / "save.json"), "old");
}

TEST(DataFiles, RemovingAMissingFileSucceeds) {
    TempFolder folder;
    // A file that is already gone is what the caller wanted, so this is no error.
    EXPECT_TRUE(DataFiles::Remove(folder / "none"));
    WriteText(folder / "there", "x");
    EXPECT_TRUE(DataFiles::Remove(folder / "there"));
    EXPECT_FALSE(std::filesystem::exists(folder / "there"));
    std::filesystem::create_directories(folder / "full" / "inside");
    // Removal does not go into folders: one with something inside is reported and not emptied.
    auto folderRemoved = DataFiles::Remove(folder / "full");
    ASSERT_FALSE(folderRemoved);
    EXPECT_NE(folderRemoved.error().find("cannot remove"), std::string::npos);
}
