#pragma once

#include <string>
#include <string_view>

namespace server {

// 16-byte keyed BLAKE2b digests of what clients choose (usernames, addresses), for tables
// held in memory: each entry costs the same whatever was sent, and since the key is random
// per process, nobody can pick inputs that collide on purpose.
class KeyDigest {
public:
    static std::string Of(std::string_view text);
    // The same on every server (no key), as 32 hex digits: for the limits servers share in
    // their database, where a key only one process knows would count each server apart.
    static std::string Shared(std::string_view text);
};

}  // namespace server
