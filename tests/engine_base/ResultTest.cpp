/*
 * Checks a result type that holds either a value or a failure message, using two small functions
 * that return one or the other. It covers reading both sides, values that could be confused with a
 * failure, move-only values and conversion to a test assertion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/base/Result.h"

using engine::Failure;
using engine::Result;

namespace {

Result<int> Half(int number) {
    if (number % 2 != 0) return Failure(std::to_string(number) + " is odd");
    return number / 2;
}

Result<void> Check(bool fine) {
    if (!fine) return Failure("not fine");
    return {};
}

}  // namespace

TEST(Result, HoldsEitherTheValueOrWhyThereIsNone) {
    const Result<int> half = Half(8);
    ASSERT_TRUE(half.ok());
    EXPECT_TRUE(static_cast<bool>(half));
    EXPECT_EQ(half.value(), 4);
    // On success error() can still be called and gives an empty text.
    EXPECT_EQ(half.error(), "");

    const Result<int> odd = Half(7);
    EXPECT_FALSE(odd.ok());
    EXPECT_FALSE(static_cast<bool>(odd));
    EXPECT_EQ(odd.error(), "7 is odd");

    EXPECT_TRUE(Check(true).ok());
    EXPECT_EQ(Check(false).error(), "not fine");
}

TEST(Result, AnAbsentValueIsASuccessNotAFailure) {
    // The outer result is a success that holds an empty optional, so "nothing there" stays
    // distinct from "could not find out".
    const Result<std::optional<std::string>> missing = std::optional<std::string>();
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing.value().has_value());

    // A value that is itself text is never mistaken for the message.
    const Result<std::string> text = std::string("hello");
    ASSERT_TRUE(text);
    EXPECT_EQ(text.value(), "hello");
}

TEST(Result, HandsOverAValueThatOnlyMoves) {
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(3);
    // The result must be moved from for value() to give up the pointer, as a unique_ptr cannot be
    // copied.
    std::unique_ptr<int> taken = std::move(owned).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 3);
}

TEST(Result, AFailedCheckCarriesItsMessageIntoTheTestReport) {
    // The conversion lets a result stand directly in EXPECT_TRUE, with its error text as the
    // message of the report.
    const ::testing::AssertionResult passed = Check(true);
    EXPECT_TRUE(passed);
    const ::testing::AssertionResult failed = Check(false);
    EXPECT_FALSE(failed);
    EXPECT_STREQ(failed.message(), "not fine");
    const ::testing::AssertionResult odd = Half(3);
    EXPECT_STREQ(odd.message(), "3 is odd");
}
