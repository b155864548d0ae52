/*
 * Takes one catalogue through absent, empty, filled, refilled and cleared. Whether entries are
 * present and whether the catalogue counts as loaded are tracked apart: Fill changes the first,
 * MarkLoaded sets the second, and Clear resets both.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/Catalogue.h"

using namespace engine;

TEST(Catalogue, IsAbsentUntilFilledAndReportsLoadedOnlyWhenTold) {
    Catalogue<std::string, int> catalogue;
    EXPECT_EQ(catalogue.all(), nullptr);
    EXPECT_EQ(catalogue.Find(std::string_view("Day")), nullptr);
    EXPECT_FALSE(catalogue.loaded());

    catalogue.Fill({});
    ASSERT_NE(catalogue.all(), nullptr) << "an empty catalogue is present, not absent";
    EXPECT_TRUE(catalogue.all()->empty());
    EXPECT_FALSE(catalogue.loaded()) << "filling leaves the loaded flag to its owner";

    catalogue.Fill({{"Day", 1}, {"Night", 2}});
    catalogue.MarkLoaded();
    ASSERT_NE(catalogue.Find(std::string_view("Night")), nullptr);
    EXPECT_EQ(*catalogue.Find(std::string_view("Night")), 2);
    // A missing key gives null, just as an absent catalogue does; all() tells the two apart.
    EXPECT_EQ(catalogue.Find("Dusk"), nullptr);
    EXPECT_EQ(catalogue.all()->size(), 2u);
    EXPECT_TRUE(catalogue.loaded());

    catalogue.Fill({{"Dusk", 3}});
    EXPECT_EQ(catalogue.Find("Day"), nullptr) << "a fill replaces the entries";
    // Still set from the MarkLoaded before this fill, since replacing the entries does not reset
    // it.
    EXPECT_TRUE(catalogue.loaded());

    catalogue.Clear();
    EXPECT_EQ(catalogue.all(), nullptr);
    EXPECT_EQ(catalogue.Find("Dusk"), nullptr);
    EXPECT_FALSE(catalogue.loaded());
}
