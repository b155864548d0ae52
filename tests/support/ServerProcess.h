#pragma once

// A tarnwick-server executable run as a child process, for tests that kill it or run
// several side by side; its first line of output names its address.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarnwick_test {

class ServerProcess {
public:
    // Starts `executable` with `arguments` and "--port 0", and waits for its address.
    // Throws std::runtime_error when it does not start.
    ServerProcess(const std::string& executable, const std::vector<std::string>& arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // SIGKILL: no chance to finish anything.
    void Kill();
    const std::string& url() const { return m_Url; }

private:
    pid_t m_Pid = -1;
    std::string m_Url;
};

}  // namespace tarnwick_test
