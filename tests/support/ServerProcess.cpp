#include "ServerProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace tarnwick_test {

ServerProcess::ServerProcess(const std::string& executable, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{executable, "--port", "0"};
    all.insert(all.end(), arguments.begin(), arguments.end());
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
        _exit(127);
    }
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[256] = {};
    const bool printed = fgets(line, sizeof line, stream) != nullptr;
    fclose(stream);
    std::string text = line;
    size_t at = text.find("http://");
    if (!printed || at == std::string::npos) {
        Kill();
        throw std::runtime_error("the server did not start: '" + text + "'");
    }
    m_Url = text.substr(at, text.find_first_of(" \r\n", at) - at);
}

ServerProcess::~ServerProcess() { Kill(); }

void ServerProcess::Kill() {
    if (m_Pid <= 0) return;
    kill(m_Pid, SIGKILL);
    waitpid(m_Pid, nullptr, 0);
    m_Pid = -1;
}

}  // namespace tarnwick_test
