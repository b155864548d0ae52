/*
 * Builds a display name from an adjective, an animal and a number, each drawn independently from
 * libsodium's random source. There are 24 * 24 * 10000 = 5,760,000 combinations and no check for
 * names already given out, so names can repeat.
 */
#include "server/security/NameGenerator.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <stdexcept>

namespace server {
namespace {

// The array size is fixed, so removing a word without lowering it would leave a null pointer that
// NewName could draw.
constexpr std::array<const char*, 24> k_Adjectives = {
    "Swift", "Brave", "Quiet", "Lucky", "Clever", "Bold",  "Calm",   "Eager",  "Fierce", "Gentle", "Happy", "Jolly",
    "Keen",  "Lively", "Merry", "Nimble", "Proud", "Quick", "Rapid", "Sunny", "Tidy",   "Witty",  "Zesty", "Daring"};
constexpr std::array<const char*, 24> k_Animals = {
    "Heron", "Otter", "Fox",   "Badger", "Falcon", "Lynx",  "Marten", "Raven",  "Hare",  "Wren",  "Stoat", "Pike",
    "Beaver", "Owl",  "Moose", "Bison",  "Gecko",  "Ibis",  "Koala",  "Lemur",  "Panda", "Quail", "Tapir", "Yak"};

}  // namespace

std::string NameGenerator::NewName() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    const char* adjective = k_Adjectives[randombytes_uniform(k_Adjectives.size())];
    const char* animal = k_Animals[randombytes_uniform(k_Animals.size())];
    char number[8];
    // Padded with zeros, so 42 becomes "0042".
    std::snprintf(number, sizeof number, "%04u", randombytes_uniform(10000));
    return std::string(adjective) + animal + "#" + number;
}

}  // namespace server
