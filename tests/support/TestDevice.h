#pragma once

// One simulated device: its own data folder and its own platform layer with the four
// service clients, pointed at a server.

#include <gtest/gtest.h>

#include "platform/services/ServiceExceptions.h"
#include "engine/async/Task.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/AuthenticationService.h"
#include "platform/services/CloudSaveService.h"
#include "platform/services/LeaderboardsService.h"
#include "platform/services/PlatformServices.h"
#include "TempFolder.h"
#include "TestServer.h"

namespace tarnwick_test {

template <class T>
T Await(engine::Task<T>&& task) {
    return engine::WaitFor(std::move(task), std::chrono::seconds(20));
}

class TestDevice {
public:
    explicit TestDevice(const std::string& serverUrl, platform::HttpClient::Timeouts timeouts = {});
    ~TestDevice();

    const std::filesystem::path& Folder() const { return m_Folder.Path(); }
    std::filesystem::path SessionFile() const { return m_Folder.Path() / "service-session.json"; }

    void SignUp(const std::string& username, const std::string& password = "Secret.Pass1");
    // The value this player's cloud storage holds under `key`, empty when none.
    std::string Stored(const std::string& key);

private:
    TempFolder m_Folder;

public:
    platform::PlatformServices services;
    platform::AuthenticationService auth{services};
    platform::CloudSaveService cloud{services};
    platform::LeaderboardsService boards{services};
    platform::AnalyticsService analytics{services};
};

// How a task failed: the kind of error ("authentication", "cloudsave", "leaderboard",
// "request" for the plain request failure, "other", or "none" when it succeeded), its
// code and its message.
struct Failure {
    std::string kind;
    int code = -1;
    std::string message;
};

template <class T>
Failure FailureOf(engine::Task<T>&& task) {
    try {
        Await(std::move(task));
    } catch (const platform::AuthenticationException& e) {
        return {"authentication", e.code(), e.what()};
    } catch (const platform::CloudSaveException& e) {
        return {"cloudsave", e.code(), e.what()};
    } catch (const platform::LeaderboardException& e) {
        return {"leaderboard", e.code(), e.what()};
    } catch (const platform::RequestFailedException& e) {
        return {"request", e.code(), e.what()};
    } catch (const std::exception& e) {
        return {"other", -1, e.what()};
    }
    return {"none", -1, ""};
}

}  // namespace tarnwick_test
