#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// A call to an online service failed. `ErrorCode` is the service's own code
// (an HTTP status, or 0 when no answer arrived at all).
class RequestFailedException : public std::runtime_error {
public:
    RequestFailedException(int errorCode, const std::string& message)
        : std::runtime_error(message), m_ErrorCode(errorCode) {}
    int ErrorCode() const { return m_ErrorCode; }

private:
    int m_ErrorCode;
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

class LeaderboardException : public RequestFailedException {
public:
    using RequestFailedException::RequestFailedException;
};

}  // namespace engine
