/*
 * Checks known pairs in both directions, a round trip of all 256 byte values, and malformed texts
 * that must give no result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Base64.h"

// Every remainder of three bytes, and bytes of every value, come back as they went.
TEST(Base64, TextReadsBackToItsBytesWhateverTheirLength) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The last case passes its length of 3, since a string built from the bare literal would end
    // at the leading zero byte.
    const std::vector<Case> cases = {
        {"", ""}, {"A", "QQ=="}, {"AB", "QUI="}, {"ABC", "QUJD"}, {std::string("\0\xff\x10", 3), "AP8Q"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::ToBase64(c.bytes), c.text);
        EXPECT_EQ(engine::FromBase64(c.text), c.bytes) << c.text;
    }
    std::string every;
    for (int i = 0; i < 256; ++i) every.push_back(static_cast<char>(i));
    EXPECT_EQ(engine::FromBase64(engine::ToBase64(every)), every);
}

TEST(Base64, WhatIsNotStrictBase64ReadsAsNothing) {
    // Covers wrong lengths, misplaced padding, whitespace and characters outside the standard
    // alphabet.
    for (const char* text : {"QQ=", "QQ", "Q===", "QQ==QUJD", "=QUJ", "QU=D", " QUJ", "QUJD\n", "QU!D", "QUJ-"})
        EXPECT_FALSE(engine::FromBase64(text)) << text;
}
