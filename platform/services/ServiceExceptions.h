#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace platform {

// A call to an online service failed. `code()` is the service's own code (an HTTP status, or
// 0 when no answer arrived at all); `what()` is the message for the player.
class RequestFailedException : public std::runtime_error {
public:
    RequestFailedException(int code, const std::string& message) : std::runtime_error(message), m_Code(code) {}
    int code() const { return m_Code; }

private:
    int m_Code;
};

// Sign-in, sign-up, password change or a call made without a valid session.
class AuthenticationException : public RequestFailedException {
public:
    using RequestFailedException::RequestFailedException;
};

class CloudSaveException : public RequestFailedException {
public:
    using RequestFailedException::RequestFailedException;
};

// A conditional save found that a key had been saved again since it was read (from another
// device): nothing was written. `currentVersions()` holds the stored version of each such key.
class CloudSaveConflictException : public CloudSaveException {
public:
    CloudSaveConflictException(const std::string& message, std::map<std::string, std::int64_t> currentVersions)
        : CloudSaveException(409, message), m_CurrentVersions(std::move(currentVersions)) {}
    const std::map<std::string, std::int64_t>& currentVersions() const { return m_CurrentVersions; }

private:
    std::map<std::string, std::int64_t> m_CurrentVersions;
};

class LeaderboardException : public RequestFailedException {
public:
    using RequestFailedException::RequestFailedException;
};

}  // namespace platform
