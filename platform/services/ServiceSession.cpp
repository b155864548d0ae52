#include "platform/services/ServiceSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"

namespace platform {

void ServiceSession::Load(std::int64_t nowMs) {
    m_PlayerId.clear();
    m_Token.clear();
    m_ExpiresAt = 0;
    std::ifstream in(m_File);
    if (!in) return;
    try {
        auto saved = nlohmann::json::parse(in);
        std::string playerId = saved.at("playerId").get<std::string>();
        std::string token = saved.at("sessionToken").get<std::string>();
        std::int64_t expiresAt = saved.at("expiresAt").get<std::int64_t>();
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
    m_PlayerId.clear();
    m_Token.clear();
    m_ExpiresAt = 0;
    std::error_code ignored;
    std::filesystem::remove(m_File, ignored);
}

void ServiceSession::Write() const {
    std::string text =
        nlohmann::json{{"playerId", m_PlayerId}, {"sessionToken", m_Token}, {"expiresAt", m_ExpiresAt}}.dump();
    std::filesystem::path temporary = m_File;
    temporary += ".tmp";
    // Created with mode 0600 from the start: the token is never readable by others, not
    // even for a moment.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot save the session to " + temporary.string() + ": " + std::strerror(errno));
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temporary.c_str(), m_File.c_str()) != 0) {
        std::string reason = std::strerror(errno);
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot save the session to " + m_File.string() + ": " + reason);
    }
}

}  // namespace platform
