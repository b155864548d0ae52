/*
 * Keeps named secrets in a JSON file, each sealed with XChaCha20-Poly1305 under a 32-byte key that
 * has a file of its own. Construction starts the library, loads the key and then the entries, in
 * that order, because each entry is opened once as a test while loading. Entries stay sealed in
 * memory and Get opens one on demand. Set and Delete change a copy, write it and adopt it only
 * after the write succeeded, so a failed save leaves memory as it was. A missing key is made by
 * the first Set that needs it.
 */
#include "engine/device/SecureStore.h"

#include <nlohmann/json.hpp>
#include <sodium.h>
#include <sys/stat.h>

#include "engine/base/Base64.h"
#include "engine/device/DataFiles.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

constexpr int k_FormatVersion = 1;
constexpr size_t k_NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t k_TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == 32);

// What is authenticated along with a secret: the store's purpose and the secret's name.
std::string AssociatedData(std::string_view name) {
    // Binding the name means sealed bytes moved under another name fail to open. Changing this
    // text would make every secret saved so far unreadable.
    return "tarnwick-secret-v1:" + std::string(name);
}

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

void Wipe(std::string& text) {
    // clear alone would leave the characters in memory, and an ordinary memset may be optimised
    // away; sodium_memzero is not.
    sodium_memzero(text.data(), text.size());
    text.clear();
}

void WarnUnreadable(std::string_view name) {
    Log::Warning("The saved secret \"" + std::string(name) +
                 "\" cannot be read (damaged, or saved on another device); treating it as not saved");
}

}  // namespace

SecureStore::SecureStore(const std::filesystem::path& folder)
    : m_File(folder / k_FileName), m_KeyFile(folder / k_KeyFileName) {
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure.
    m_CryptoReady = sodium_init() >= 0;
    if (!m_CryptoReady) {
        Log::Error("Secure storage is unavailable: the crypto library failed to start");
        return;
    }
    LoadKey();
    LoadEntries();
}

SecureStore::~SecureStore() {
    sodium_memzero(m_Key.data(), m_Key.size());
}

std::optional<std::string> SecureStore::Get(std::string_view name) const {
    auto found = m_Entries.find(name);
    if (found == m_Entries.end()) return std::nullopt;
    // The caller receives the secret in plain form and is responsible for it from here on. A
    // failed Open also gives nullopt.
    return Open(name, found->second);
}

bool SecureStore::Has(std::string_view name) const {
    return m_Entries.find(name) != m_Entries.end();
}

bool SecureStore::Set(std::string_view name, std::string_view secret) {
    // The key is secured before anything is sealed, so no secret reaches the disk under a key that
    // was never saved.
    if (!m_CryptoReady || !EnsureKey()) {
        Log::Error("Could not save the secret \"" + std::string(name) + "\": secure storage is unavailable");
        return false;
    }
    // The layout is nonce, ciphertext, tag: a 5-byte secret takes 24 + 5 + 16 = 45 bytes.
    std::string sealed(k_NonceBytes + secret.size() + k_TagBytes, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // Each save needs a fresh nonce, since reusing one under the same key breaks the encryption.
    // It is not secret and is stored in front for Open to use; 24 random bytes make a repeat
    // negligible.
    randombytes_buf(nonce, k_NonceBytes);
    const std::string associated = AssociatedData(name);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + k_NonceBytes, &sealedLength, Bytes(secret), secret.size(),
                                               Bytes(associated), associated.size(), nullptr, nonce, m_Key.data());

    SealedEntries updated = m_Entries;
    updated.insert_or_assign(std::string(name), std::move(sealed));
    if (!Write(updated)) return false;
    m_Entries = std::move(updated);
    return true;
}

bool SecureStore::Delete(std::string_view name) {
    // Deleting a name that is not stored succeeds without touching the file.
    if (!Has(name)) return true;
    SealedEntries updated = m_Entries;
    updated.erase(updated.find(name));
    if (!Write(updated)) return false;
    m_Entries = std::move(updated);
    return true;
}

bool SecureStore::DeleteAll() {
    if (m_Entries.empty()) return true;
    // Writes a valid document with no entries; the device key is kept for later secrets.
    if (!Write({})) return false;
    m_Entries.clear();
    return true;
}

void SecureStore::LoadKey() {
    Result<std::optional<std::string>> file = DataFiles::Read(m_KeyFile);
    if (!file) {
        // Never replace a key we merely failed to read: that would lose every secret for good.
        Log::Warning("Device key could not be read; saved secrets are unavailable: " + file.error());
        m_KeyState = KeyState::Unusable;
        return;
    }
    if (!file.value()) {
        m_KeyState = KeyState::Missing;
        return;
    }
    std::string& data = *file.value();
    if (data.size() != m_Key.size()) {
        Log::Warning("Device key file " + m_KeyFile.string() + " is damaged; saved secrets cannot be read");
        Wipe(data);
        // The copy is taken from the file, not from the wiped buffer, and must be made before
        // EnsureKey writes a new key over it.
        DataFiles::KeepBadCopy(m_KeyFile);
        m_KeyState = KeyState::Missing;  // a new key is made on the next write
        return;
    }
    std::copy(data.begin(), data.end(), m_Key.begin());
    Wipe(data);
    m_KeyState = KeyState::Loaded;

    struct stat info {};
    // The mask covers the group and other permission bits: mode 0640 leaves 0040 and is tightened,
    // while 0600 leaves 0.
    if (::stat(m_KeyFile.c_str(), &info) == 0 && (info.st_mode & 0077) != 0) {
        Log::Warning("Device key file " + m_KeyFile.string() + " was readable by others; restricting it to the owner");
        ::chmod(m_KeyFile.c_str(), 0600);
    }
}

void SecureStore::LoadEntries() {
    Result<std::optional<std::string>> file = DataFiles::Read(m_File);
    if (!file) {
        Log::Warning("Secure storage could not be read; saved secrets are unavailable: " + file.error());
        return;
    }
    if (!file.value()) return;
    // With exceptions off, a syntax error yields a discarded value, which is not an object and so
    // counts as damaged below.
    nlohmann::json document = nlohmann::json::parse(*file.value(), nullptr, /*allow_exceptions=*/false);
    const bool wellFormed = document.is_object() && document.value("format", 0) == k_FormatVersion &&
                            document.contains("entries") && document["entries"].is_object();
    if (!wellFormed) {
        Log::Warning("Secure storage file " + m_File.string() + " is damaged; saved secrets cannot be read");
        DataFiles::KeepBadCopy(m_File);
        return;
    }
    const nlohmann::json& entries = document["entries"];
    if (entries.empty()) return;
    if (m_KeyState != KeyState::Loaded) {
        Log::Warning("Saved secrets cannot be read without the device key");
        // m_Entries stays empty here, so a later save would write a file without these secrets;
        // the copy preserves them in case the key turns up again.
        DataFiles::KeepBadCopy(m_File);
        return;
    }
    bool lostSome = false;
    for (const auto& [name, value] : entries.items()) {
        std::optional<std::string> sealed;
        if (value.is_string()) sealed = FromBase64(value.get_ref<const std::string&>());
        if (!sealed) WarnUnreadable(name);
        // Opening proves that key, name and bytes belong together. Open logs its own warning, so
        // the one above covers only values that are not valid Base64 strings.
        std::optional<std::string> secret = sealed ? Open(name, *sealed) : std::nullopt;
        if (!secret) {
            lostSome = true;
            continue;
        }
        // The plain text served only as proof; what is kept is the sealed form.
        Wipe(*secret);
        m_Entries.emplace(name, std::move(*sealed));
    }
    // Skipped entries are not in m_Entries and vanish from the file at the next save, so the whole
    // file is copied once after the loop.
    if (lostSome) DataFiles::KeepBadCopy(m_File);
}

bool SecureStore::EnsureKey() {
    if (m_KeyState == KeyState::Loaded) return true;
    // The key file exists but could not be read, so a new key must not be written over it.
    if (m_KeyState == KeyState::Unusable) return false;
    randombytes_buf(m_Key.data(), m_Key.size());
    const std::string_view key(reinterpret_cast<const char*>(m_Key.data()), m_Key.size());
    if (Result<void> written = DataFiles::WriteAtomically(m_KeyFile, key, 0600); !written) {
        Log::Error("Could not create the device key: " + written.error());
        // The state stays Missing, so the next Set tries again with a newly drawn key.
        sodium_memzero(m_Key.data(), m_Key.size());
        return false;
    }
    m_KeyState = KeyState::Loaded;
    return true;
}

bool SecureStore::Write(const SealedEntries& entries) {
    nlohmann::json sealedEntries = nlohmann::json::object();
    // Sealed bytes are arbitrary, while JSON strings must be UTF-8, hence Base64.
    for (const auto& [name, sealed] : entries) sealedEntries[name] = ToBase64(sealed);
    nlohmann::json document{{"format", k_FormatVersion}, {"entries", std::move(sealedEntries)}};
    if (Result<void> written = DataFiles::WriteAtomically(
            m_File, document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0600);
        !written) {
        Log::Error("Could not write the secure storage: " + written.error());
        return false;
    }
    return true;
}

std::optional<std::string> SecureStore::Open(std::string_view name, std::string_view sealed) const {
    // Guards the unsigned subtraction below: 10 bytes minus 24 minus 16 would wrap to a huge size.
    // Exactly 40 bytes is valid and holds an empty secret.
    if (sealed.size() >= k_NonceBytes + k_TagBytes) {
        const std::string associated = AssociatedData(name);
        std::string secret(sealed.size() - k_NonceBytes - k_TagBytes, '\0');
        unsigned long long secretLength = 0;
        // Returns 0 only when the tag matches, so a wrong key, another name or a single changed
        // byte fails here instead of giving garbled text.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                reinterpret_cast<unsigned char*>(secret.data()), &secretLength, nullptr, Bytes(sealed) + k_NonceBytes,
                sealed.size() - k_NonceBytes, Bytes(associated), associated.size(), Bytes(sealed), m_Key.data()) == 0) {
            return secret;
        }
        Wipe(secret);
    }
    WarnUnreadable(name);
    return std::nullopt;
}

}  // namespace engine
