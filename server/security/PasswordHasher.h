#pragma once

#include <mutex>
#include <string>

namespace server {

// Argon2id password hashes in libsodium's self-describing string form. The cost is a
// setting: "interactive" for players, "moderate" or "sensitive" for more, "minimum" only
// for tests (it makes hashes cheap to guess).
class PasswordHasher {
public:
    enum class Cost { Minimum, Interactive, Moderate, Sensitive };

    explicit PasswordHasher(Cost cost);

    std::string Hash(const std::string& password) const;
    bool Verify(const std::string& hash, const std::string& password) const;
    // True when the hash was made with another cost and should be made again.
    bool NeedsRehash(const std::string& hash) const;
    // Spends the time of one verification, so that a sign-in with an unknown username
    // takes as long as one with a wrong password.
    void VerifyAgainstNothing(const std::string& password) const;

    static Cost ParseCost(const std::string& name);  // throws std::invalid_argument

private:
    unsigned long long m_OpsLimit;
    size_t m_MemLimit;
    mutable std::once_flag m_DummyOnce;
    mutable std::string m_DummyHash;  // a hash of no one's password
};

}  // namespace server
