#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A peer program the benchmark compares against (redis-server, nginx), started on loopback
// as a child of this process and stopped by its pid, never by name.
class PeerProcess {
public:
    // The program's path when it is installed (PATH, then the system's sbin folders).
    static std::optional<std::filesystem::path> Find(const std::string& name);
    // A port on 127.0.0.1 that nothing listens on right now.
    static int FreePort();

    // Starts the program with its output in logFile and waits until it accepts connections
    // on 127.0.0.1:port; throws std::runtime_error when it does not within a few seconds.
    // With `cores`, the program and every thread it starts run on those cores only (as if
    // it had a machine of that size); without, it runs where this thread may.
    PeerProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& logFile, int port, const std::vector<int>& cores = {});
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // SIGTERM, then SIGKILL if it has not ended within a few seconds.
    void Stop();
    pid_t pid() const { return m_Pid; }

private:
    pid_t m_Pid = -1;
};
