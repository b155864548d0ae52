/*
 * Forks, runs the executable in the child, and takes its first printed line through a pipe as the
 * sign that it started. With Output::Keep a reader thread then splits the rest into m_Lines under
 * m_LinesMutex, and Lines polls that list. Kill ends the child, the reader and the stream in that
 * order, and a second call finds nothing left to do.
 */
#include "ServerProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tarnwick_test {

ServerProcess::ServerProcess(const std::string& executable, const std::vector<std::string>& arguments, Output output) {
    std::vector<std::string> all{executable, "--port", "0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `all`, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    m_Pid = fork();
    if (m_Pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(executable.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    // The parent's copy of the writing end must go, or fgets would wait forever on a child that
    // died without printing.
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    const bool printed = fgets(line, sizeof line, stream) != nullptr;
    std::string text = line;
    size_t at = text.find("http://");
    if (!printed || at == std::string::npos) {
        fclose(stream);
        Kill();
        throw std::runtime_error("the server did not start: '" + text + "'");
    }
    m_Url = text.substr(at, text.find_first_of(" \r\n", at) - at);
    if (output == Output::Drop) {
        fclose(stream);
        return;
    }
    // Read on all the time, so that a full pipe never holds the server up.
    m_Stream = stream;
    m_Reader = std::thread([this] {
        std::string current;
        for (int c; (c = std::fgetc(m_Stream)) != EOF;) {
            if (c != '\n') {
                current += static_cast<char>(c);
                continue;
            }
            std::lock_guard lock(m_LinesMutex);
            // Only lines ended by a newline are kept; a last unfinished one is dropped.
            m_Lines.push_back(std::move(current));
            current.clear();
        }
    });
}

ServerProcess::~ServerProcess() { Kill(); }

void ServerProcess::Kill() {
    if (m_Pid > 0) {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }
    // The pipe's last writer is gone, so the reader comes to its end.
    if (m_Reader.joinable()) m_Reader.join();
    if (m_Stream) fclose(m_Stream);
    m_Stream = nullptr;
}

std::vector<std::string> ServerProcess::Lines(size_t atLeast, std::chrono::milliseconds wait) const {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        {
            std::lock_guard lock(m_LinesMutex);
            if (m_Lines.size() >= atLeast || std::chrono::steady_clock::now() >= until) return m_Lines;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace tarnwick_test
