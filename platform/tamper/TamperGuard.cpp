#include "platform/tamper/TamperGuard.h"

#include <mutex>

#include "engine/log/Log.h"

namespace platform {

namespace {

struct Findings {
    std::mutex mutex;
    int count = 0;
    std::string first;
};

Findings& TheFindings() {
    static Findings findings;
    return findings;
}

}  // namespace

void TamperGuard::Report(std::string_view what) {
    auto& findings = TheFindings();
    std::lock_guard lock(findings.mutex);
    if (findings.count == 0) findings.first = what;
    ++findings.count;
}

bool TamperGuard::Check() { return ReportCount() == 0; }

void TamperGuard::React() {
    int count = ReportCount();
    if (count == 0) return;
    engine::Log::Error("Tampering detected: " + FirstReport() + " (" + std::to_string(count) +
                       (count == 1 ? " finding)" : " findings)"));
}

int TamperGuard::ReportCount() {
    auto& findings = TheFindings();
    std::lock_guard lock(findings.mutex);
    return findings.count;
}

std::string TamperGuard::FirstReport() {
    auto& findings = TheFindings();
    std::lock_guard lock(findings.mutex);
    return findings.first;
}

void TamperGuard::Reset() {
    auto& findings = TheFindings();
    std::lock_guard lock(findings.mutex);
    findings.count = 0;
    findings.first.clear();
}

}  // namespace platform
