#pragma once

#include <stdexcept>
#include <string>

namespace server {

// A request the service refuses: the HTTP status, a stable code for programs and a message
// for people. Messages are shown to players as they are, so they are plain and say what to
// do; they never tell whether a username exists.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, std::string code, const std::string& message)
        : std::runtime_error(message), m_Status(status), m_Code(std::move(code)) {}
    const std::string& code() const { return m_Code; }  // why, for programs: "username_taken"
    int status() const { return m_Status; }              // the HTTP status that goes with it

private:
    int m_Status;
    std::string m_Code;
};

}  // namespace server
