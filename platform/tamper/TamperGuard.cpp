/*
 * Keeps a count of findings and the text of the first, both guarded by one mutex.
 */
#include "platform/tamper/TamperGuard.h"

#include "engine/log/Log.h"

namespace platform {

TamperGuard& TamperGuard::Instance() {
    static TamperGuard guard;
    return guard;
}

void TamperGuard::Report(std::string_view what) {
    std::lock_guard lock(m_Mutex);
    // Later findings only raise the count: after three, React logs the first text with "(3
    // findings)".
    if (m_Count == 0) m_First = what;
    ++m_Count;
}

bool TamperGuard::Check() const { return ReportCount() == 0; }

void TamperGuard::React() const {
    // React must not hold the mutex itself: ReportCount and FirstReport each lock it, and it is
    // not recursive.
    int count = ReportCount();
    if (count == 0) return;
    engine::Log::Error("Tampering detected: " + FirstReport() + " (" + std::to_string(count) +
                       (count == 1 ? " finding)" : " findings)"));
}

int TamperGuard::ReportCount() const {
    std::lock_guard lock(m_Mutex);
    return m_Count;
}

std::string TamperGuard::FirstReport() const {
    std::lock_guard lock(m_Mutex);
    return m_First;
}

void TamperGuard::Reset() {
    std::lock_guard lock(m_Mutex);
    m_Count = 0;
    m_First.clear();
}

}  // namespace platform
