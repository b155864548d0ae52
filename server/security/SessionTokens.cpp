/*
 * Makes session tokens and player ids from libsodium's random source, and turns secrets into hex
 * BLAKE2b digests. The digest uses no key, so a token gives the same hash after a restart and can
 * be matched against a stored one.
 */
#include "server/security/SessionTokens.h"

#include <sodium.h>

#include <stdexcept>

namespace server {

std::string SessionTokens::NewToken() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // The length macro includes the terminator: 32 bytes become 43 characters, plus one.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

std::string SessionTokens::Hash(const std::string& token) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    // Two digits per byte and the terminator that sodium_bin2hex writes, which the conversion to
    // std::string relies on.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string SessionTokens::NewPlayerId() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

bool SessionTokens::SecretsEqual(const std::string& a, const std::string& b) {
    // Hashing first gives both sides the same length.
    std::string ha = Hash(a), hb = Hash(b);
    // Both digests are 64 characters, so one size bounds both reads.
    return sodium_memcmp(ha.data(), hb.data(), ha.size()) == 0;
}

}  // namespace server
