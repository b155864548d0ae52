#pragma once

// A tarnwick-server executable run as a child process, for tests that kill it or run
// several side by side; its first line of output names its address.

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick_test {

class ServerProcess {
public:
    // What happens to what the server prints after its address.
    enum class Output { Drop, Keep };

    // Starts `executable` with `arguments` and "--port 0", and waits for its address.
    // Throws std::runtime_error when it does not start.
    ServerProcess(const std::string& executable, const std::vector<std::string>& arguments,
                  Output output = Output::Drop);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // SIGKILL: no chance to finish anything.
    void Kill();
    const std::string& url() const { return m_Url; }

    // With Output::Keep: the lines printed after the address so far, waiting up to `wait`
    // until there are at least `atLeast` of them.
    std::vector<std::string> Lines(size_t atLeast = 0,
                                   std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) const;

private:
    pid_t m_Pid = -1;
    std::string m_Url;
    std::FILE* m_Stream = nullptr;  // kept open and read by m_Reader with Output::Keep
    std::thread m_Reader;
    mutable std::mutex m_LinesMutex;
    std::vector<std::string> m_Lines;
};

}  // namespace tarnwick_test
