#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "server/verify/IRunVerifier.h"

namespace server {

// Runs the configured verifier program for each log: no shell (the arguments go to the
// program as they are), the log on its stdin, its JSON answer read from stdout, its stderr
// dropped. A program still running at the timeout is killed (by its own pid) and reaped.
class ProcessRunVerifier : public IRunVerifier {
public:
    ProcessRunVerifier(std::vector<std::string> command, std::chrono::milliseconds timeout);

    VerifierAnswer Verify(std::string_view runLog) override;

    // The program's answer read into a VerifierAnswer (Failed for what is not one).
    static VerifierAnswer ReadAnswer(const std::string& output, int exitCode);

    static constexpr size_t k_MaxAnswerBytes = 64 * 1024;

private:
    std::vector<std::string> m_Command;
    std::chrono::milliseconds m_Timeout;
};

}  // namespace server
