#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// The signed-in session the services hold for themselves: player id, session token and
// its expiry. Kept in one file of the data folder, readable by the player's account only
// (mode 0600), replaced atomically, and deleted by sign-out. Used on the main thread.
class ServiceSession {
public:
    explicit ServiceSession(std::filesystem::path file) : m_File(std::move(file)) {}

    // Reads the file when there is one; an unreadable or expired session counts as none.
    void Load(std::int64_t nowMs);
    // Keeps a new session and writes it to the file. Throws std::runtime_error when the
    // file cannot be written (the session is still kept in memory).
    void Set(std::string playerId, std::string token, std::int64_t expiresAtMs);
    // Forgets the session and deletes the file.
    void Clear();

    bool isSignedIn() const { return !m_Token.empty(); }
    const std::string& playerId() const { return m_PlayerId; }
    const std::string& token() const { return m_Token; }
    std::int64_t expiresAt() const { return m_ExpiresAt; }
    const std::filesystem::path& file() const { return m_File; }

private:
    void Write() const;

    std::filesystem::path m_File;
    std::string m_PlayerId;
    std::string m_Token;
    std::int64_t m_ExpiresAt = 0;
};

}  // namespace platform
