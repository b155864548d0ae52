/*
 * Holds the signed-in session in memory and mirrors it in a JSON file, so that a later run can
 * resume it. Load fills the fields from the file, Set replaces both, and Clear empties both. Load
 * also calls Clear to drop a stored session it will not use. A non-empty token is what marks the
 * player as signed in.
 */
#include "platform/services/ServiceSession.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/device/DataFiles.h"
#include "engine/log/Log.h"
#include "protocol/Fields.h"

namespace platform {

// The file keeps the session in the server's own words.
namespace fields = protocol::fields;

void ServiceSession::Load(std::int64_t nowMs) {
    m_PlayerId.clear();
    m_Token.clear();
    m_ExpiresAt = 0;
    engine::Result<std::optional<std::string>> saved = engine::DataFiles::Read(m_File);
    // A failed read leaves the file in place, unlike the expired and unparsable cases below, which
    // delete it.
    if (!saved) {
        engine::Log::Warning("Ignoring a saved session that cannot be read: " + saved.error());
        return;
    }
    if (!saved.value()) return;
    try {
        auto stored = nlohmann::json::parse(*saved.value());
        // Read into locals first: a missing or mistyped member throws before any field is set, so
        // no half-loaded session remains.
        std::string playerId = stored.at(fields::k_PlayerId).get<std::string>();
        std::string token = stored.at(fields::k_SessionToken).get<std::string>();
        std::int64_t expiresAt = stored.at(fields::k_ExpiresAt).get<std::int64_t>();
        // An expiry equal to the current time already counts as expired.
        if (expiresAt <= nowMs || token.empty()) {
            Clear();
            return;
        }
        m_PlayerId = std::move(playerId);
        m_Token = std::move(token);
        m_ExpiresAt = expiresAt;
    } catch (const std::exception& e) {
        engine::Log::Warning("Ignoring an unreadable saved session: " + std::string(e.what()));
        Clear();
    }
}

void ServiceSession::Set(std::string playerId, std::string token, std::int64_t expiresAtMs) {
    m_PlayerId = std::move(playerId);
    m_Token = std::move(token);
    m_ExpiresAt = expiresAtMs;
    Write();
}

void ServiceSession::Clear() {
    // Memory is emptied first, so the player is signed out even when removing the file fails,
    // which is only logged.
    m_PlayerId.clear();
    m_Token.clear();
    m_ExpiresAt = 0;
    // A file left behind only signs in with a token the server has already ended.
    if (engine::Result<void> removed = engine::DataFiles::Remove(m_File); !removed)
        engine::Log::Warning("Cannot forget the saved session: " + removed.error());
}

void ServiceSession::Write() const {
    std::string text =
        nlohmann::json{{fields::k_PlayerId, m_PlayerId}, {fields::k_SessionToken, m_Token}, {fields::k_ExpiresAt, m_ExpiresAt}}
            .dump();
    // Mode 0600 from the moment the file exists: the token is never readable by others.
    if (engine::Result<void> written = engine::DataFiles::WriteAtomically(m_File, text, 0600); !written)
        throw std::runtime_error("cannot save the session: " + written.error());
}

}  // namespace platform
