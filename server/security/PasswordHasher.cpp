/*
 * Hashes and checks passwords with Argon2id through libsodium, at a cost that the constructor
 * looks up once in k_CostLevels. A hash string carries its own salt and limits, so checking needs
 * only the string, while the limits kept here serve new hashes and the question whether an old one
 * is out of date.
 */
#include "server/security/PasswordHasher.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace server {

namespace {

// Each cost as it is named in the settings, with libsodium's limits for it.
struct CostLevel {
    PasswordHasher::Cost cost;
    const char* name;
    unsigned long long opsLimit;
    size_t memLimit;
};

constexpr CostLevel k_CostLevels[] = {
    {PasswordHasher::Cost::Minimum, "minimum", crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN},
    {PasswordHasher::Cost::Interactive, "interactive", crypto_pwhash_OPSLIMIT_INTERACTIVE,
     crypto_pwhash_MEMLIMIT_INTERACTIVE},
    {PasswordHasher::Cost::Moderate, "moderate", crypto_pwhash_OPSLIMIT_MODERATE, crypto_pwhash_MEMLIMIT_MODERATE},
    {PasswordHasher::Cost::Sensitive, "sensitive", crypto_pwhash_OPSLIMIT_SENSITIVE,
     crypto_pwhash_MEMLIMIT_SENSITIVE},
};

}  // namespace

// Each Cost value needs a row in k_CostLevels: without a match both limits would stay unset.
PasswordHasher::PasswordHasher(Cost cost) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    for (const CostLevel& level : k_CostLevels) {
        if (level.cost != cost) continue;
        m_OpsLimit = level.opsLimit;
        m_MemLimit = level.memLimit;
    }
}

std::string PasswordHasher::Hash(const std::string& password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), m_OpsLimit, m_MemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

// Runs at the cost written in the hash, not at this object's, so hashes made under an earlier
// setting still verify. A malformed hash gives false, like a wrong password.
bool PasswordHasher::Verify(const std::string& hash, const std::string& password) const {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// Any non-zero result counts, so a string libsodium cannot parse is reported as needing a new hash
// too.
bool PasswordHasher::NeedsRehash(const std::string& hash) const {
    return crypto_pwhash_str_needs_rehash(hash.c_str(), m_OpsLimit, m_MemLimit) != 0;
}

void PasswordHasher::VerifyAgainstNothing(const std::string& password) const {
    // Made on first use: at the interactive cost a hash takes about as long as the rest
    // of the server's start.
    std::call_once(m_DummyOnce, [this] { m_DummyHash = Hash("not a password of anyone"); });
    // The result is dropped; only the work matters. The dummy was made by Hash, so it carries this
    // object's cost.
    Verify(m_DummyHash, password);
}

// The match is exact and case-sensitive: "Moderate" throws.
PasswordHasher::Cost PasswordHasher::ParseCost(const std::string& name) {
    for (const CostLevel& level : k_CostLevels)
        if (name == level.name) return level.cost;
    throw std::invalid_argument("unknown password hash cost \"" + name +
                                "\" (minimum, interactive, moderate or sensitive)");
}

}  // namespace server
