#pragma once

#include <string>

namespace platform {

// The messaging service's application handle; one default application per process.
class PushApp {
public:
    static PushApp& DefaultInstance() {
        static PushApp app("[DEFAULT]");
        return app;
    }
    const std::string& name() const { return m_Name; }

private:
    explicit PushApp(std::string name) : m_Name(std::move(name)) {}
    std::string m_Name;
};

}  // namespace platform
