#pragma once

#include <string>

namespace platform {

// Why an ad did not load or show. The codes are the ones ad SDKs commonly use.
struct AdError {
    static constexpr int k_InternalError = 0;
    static constexpr int k_InvalidRequest = 1;  // an unknown ad unit, a refused request
    static constexpr int k_NetworkError = 2;    // offline, or no answer from the server
    static constexpr int k_NoFill = 3;          // the server had no ad for the unit
    static constexpr int k_AlreadyShown = 4;    // a full-screen ad shows once
    static constexpr int k_NotReady = 5;        // nothing loaded to show
    static constexpr int k_NoScreen = 6;        // no world to draw the ad in

    int code = k_InternalError;
    std::string message;

    int GetCode() const { return code; }
    const std::string& GetMessage() const { return message; }
    std::string ToString() const { return "Code " + std::to_string(code) + ": " + message; }
};

}  // namespace platform
