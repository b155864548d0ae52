/*
 * Reduces text of any length to a 16-byte BLAKE2b digest, either as raw bytes under a key drawn
 * once per process or as hex without a key. Both ways start libsodium themselves, so callers need
 * no setup.
 */
#include "server/security/KeyDigest.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace server {
namespace {

const std::array<unsigned char, crypto_generichash_KEYBYTES>& ProcessKey() {
    // A local static is initialised once even when threads arrive together; if the initialiser
    // throws, the next call tries again.
    static const auto key = [] {
        if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
        std::array<unsigned char, crypto_generichash_KEYBYTES> bytes;
        randombytes_buf(bytes.data(), bytes.size());
        return bytes;
    }();
    return key;
}

}  // namespace

std::string KeyDigest::Of(std::string_view text) {
    const auto& key = ProcessKey();
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       key.data(), key.size());
    // The length is passed explicitly because a raw digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string KeyDigest::Shared(std::string_view text) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, sizeof digest * 2);
}

}  // namespace server
