#pragma once

#include <string>

namespace server {

// Session tokens: 32 random bytes, sent as URL-safe base64. The server keeps only a
// BLAKE2b hash of each token, so a copy of the database does not sign anyone in.
class SessionTokens {
public:
    static std::string NewToken();
    static std::string Hash(const std::string& token);
    // Random identifiers for players: 128 bits as 32 lower-case hex digits.
    static std::string NewPlayerId();
    // Compares secrets without leaking where they differ.
    static bool SecretsEqual(const std::string& a, const std::string& b);
};

}  // namespace server
