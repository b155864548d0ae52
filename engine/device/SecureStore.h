#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Secure credential storage: secrets under names, encrypted at rest with XChaCha20-Poly1305
// (libsodium). The key is a random device key in "device.key" (mode 0600) beside the store,
// made on the first write; each secret's name is bound to its ciphertext, so entries cannot be
// swapped. Anything that does not decrypt (a damaged or tampered file, a file copied from
// another device, a lost or damaged key) reads as not saved, with a warning that never shows
// the secret; the unreadable file is kept as "<file>.bad". Writes go to disk at once.
// Not thread-safe: used from the main thread.
class SecureStore {
public:
    static constexpr std::string_view k_FileName = "secrets.json";
    static constexpr std::string_view k_KeyFileName = "device.key";

    explicit SecureStore(const std::filesystem::path& folder);
    ~SecureStore();  // wipes the key from memory
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;

    // The secret saved under `name`; nothing when it was never saved or cannot be read.
    std::optional<std::string> Get(std::string_view name) const;
    bool Has(std::string_view name) const;

    // Each returns false, with an error logged, when the change could not be written; the
    // store then keeps what it had.
    bool Set(std::string_view name, std::string_view secret);
    bool Delete(std::string_view name);
    bool DeleteAll();

    const std::filesystem::path& filePath() const { return m_File; }
    const std::filesystem::path& keyFilePath() const { return m_KeyFile; }

private:
    using SealedEntries = std::map<std::string, std::string, std::less<>>;  // name -> nonce + ciphertext
    enum class KeyState { Missing, Loaded, Unusable };

    void LoadKey();
    void LoadEntries();
    bool EnsureKey();
    bool Write(const SealedEntries& entries);
    std::optional<std::string> Open(std::string_view name, std::string_view sealed) const;

    std::filesystem::path m_File;
    std::filesystem::path m_KeyFile;
    bool m_CryptoReady = false;  // libsodium initialised
    KeyState m_KeyState = KeyState::Missing;
    std::array<unsigned char, 32> m_Key{};
    SealedEntries m_Entries;  // only entries that decrypt with m_Key
};

}  // namespace engine
