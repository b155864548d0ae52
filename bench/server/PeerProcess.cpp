/*
 * Starts helper programs as children with posix_spawn and ends them by signal. Find and FreePort
 * supply the path and port for the constructor, which returns only once that port accepts a
 * connection. m_Pid is the only state: it is positive while a child is owned and -1 before the
 * start and after the child is reaped, so a second Stop, or the destructor after one, does
 * nothing.
 */
#include "PeerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

bool Accepts(int port) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return ok;
}

}  // namespace

std::optional<std::filesystem::path> PeerProcess::Find(const std::string& name) {
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/local/sbin";
    std::stringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        // A shell reads an empty PATH entry as the current folder; here it is skipped.
        if (folder.empty()) continue;
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

int PeerProcess::FreePort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose, and getsockname reads the choice back. Nothing holds the port
    // after close; the program started on it has to bind it itself.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(probe);
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(probe);
    return ntohs(address.sin_port);
}

PeerProcess::PeerProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& logFile, int port, const std::vector<int>& cores) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of `words`, so `words` must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to come after stdout is opened on the log: it copies whatever descriptor stdout is at
    // that moment.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    // The child takes the spawning thread's cores; this thread gets its own back at once.
    cpu_set_t own;
    CPU_ZERO(&own);
    const bool placed = !cores.empty() && ::sched_getaffinity(0, sizeof own, &own) == 0;
    if (placed) {
        cpu_set_t wanted;
        CPU_ZERO(&wanted);
        for (int core : cores) CPU_SET(core, &wanted);
        if (::sched_setaffinity(0, sizeof wanted, &wanted) != 0) {
            posix_spawn_file_actions_destroy(&files);
            throw std::runtime_error("cannot run " + program.string() + " on the cores asked for");
        }
    }
    int failed = posix_spawn(&m_Pid, program.c_str(), &files, nullptr, argv.data(), environ);
    // Done before `failed` is looked at, so that a failed spawn also leaves this thread on its own
    // cores.
    if (placed) ::sched_setaffinity(0, sizeof own, &own);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) throw std::runtime_error("cannot start " + program.string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Accepts(port)) {
        int status = 0;
        if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
            m_Pid = -1;
            throw std::runtime_error(program.filename().string() + " ended at start; see " + logFile.string());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // A constructor that throws runs no destructor, so the child has to be ended here.
            Stop();
            throw std::runtime_error(program.filename().string() + " did not listen; see " + logFile.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PeerProcess::~PeerProcess() { Stop(); }

void PeerProcess::Stop() {
    // kill with pid 0 or -1 would signal the whole process group or every process it can reach.
    if (m_Pid <= 0) return;
    ::kill(m_Pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid gives 0 while the child runs; its pid or an error ends the loop. After SIGKILL the
    // wait blocks, so that the child is reaped and leaves no zombie.
    while (::waitpid(m_Pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_Pid = -1;
}
