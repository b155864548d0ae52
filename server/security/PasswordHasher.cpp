#include "server/security/PasswordHasher.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace server {

PasswordHasher::PasswordHasher(Cost cost) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    switch (cost) {
        case Cost::Minimum:
            m_OpsLimit = crypto_pwhash_OPSLIMIT_MIN;
            m_MemLimit = crypto_pwhash_MEMLIMIT_MIN;
            break;
        case Cost::Interactive:
            m_OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
            m_MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
            break;
        case Cost::Moderate:
            m_OpsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
            m_MemLimit = crypto_pwhash_MEMLIMIT_MODERATE;
            break;
        case Cost::Sensitive:
            m_OpsLimit = crypto_pwhash_OPSLIMIT_SENSITIVE;
            m_MemLimit = crypto_pwhash_MEMLIMIT_SENSITIVE;
            break;
    }
}

std::string PasswordHasher::Hash(const std::string& password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), m_OpsLimit, m_MemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) const {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::NeedsRehash(const std::string& hash) const {
    return crypto_pwhash_str_needs_rehash(hash.c_str(), m_OpsLimit, m_MemLimit) != 0;
}

void PasswordHasher::VerifyAgainstNothing(const std::string& password) const {
    // Made on first use: at the interactive cost a hash takes about as long as the rest
    // of the server's start.
    std::call_once(m_DummyOnce, [this] { m_DummyHash = Hash("not a password of anyone"); });
    Verify(m_DummyHash, password);
}

PasswordHasher::Cost PasswordHasher::ParseCost(const std::string& name) {
    if (name == "minimum") return Cost::Minimum;
    if (name == "interactive") return Cost::Interactive;
    if (name == "moderate") return Cost::Moderate;
    if (name == "sensitive") return Cost::Sensitive;
    throw std::invalid_argument("unknown password hash cost \"" + name +
                                "\" (minimum, interactive, moderate or sensitive)");
}

}  // namespace server
