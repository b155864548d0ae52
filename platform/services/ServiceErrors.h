#pragma once

#include <nlohmann/json.hpp>

#include "platform/http/HttpClient.h"

namespace platform {

// Which client a failed call came from: that decides the kind of error it raises.
enum class ServiceArea { Authentication, CloudSave, Leaderboards, Analytics, General };

// Turns a failed call into the error the game catches:
// - no answer at all: RequestFailedException with code 0;
// - a rejected session (401): AuthenticationException;
// - otherwise AuthenticationException (4xx of the account calls), CloudSaveException,
//   LeaderboardException or RequestFailedException, by area;
// each with the server's message and its HTTP status as the code.
[[noreturn]] void ThrowServiceError(ServiceArea area, const HttpResponse& response);

// The answer's JSON object, or the area's error when the call failed or the answer cannot
// be read.
nlohmann::json ReadServiceAnswer(ServiceArea area, const HttpResponse& response);

}  // namespace platform
