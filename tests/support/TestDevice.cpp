/*
 * Wraps the asynchronous service calls in Await, so each method returns only when its task has
 * finished, or throws what the task threw.
 */
#include "TestDevice.h"

namespace tarnwick_test {

TestDevice::TestDevice(const std::string& serverUrl, platform::HttpClient::Timeouts timeouts) {
    Await(services.InitializeAsync(platform::PlatformOptions{serverUrl, m_Folder.Path(), timeouts}));
}

// Shutdown runs before any member is destroyed, while the clients and the data folder still exist.
TestDevice::~TestDevice() { services.Shutdown(); }

void TestDevice::SignUp(const std::string& username, const std::string& password) {
    Await(auth.SignUpWithUsernamePasswordAsync(username, password));
}

std::string TestDevice::Stored(const std::string& key) {
    auto items = Await(cloud.LoadAsync({key}));
    auto item = items.find(key);
    return item == items.end() ? std::string() : item->second.ValueAsString();
}

}  // namespace tarnwick_test
