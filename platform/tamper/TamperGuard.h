#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// Collects what the protected values notice. A protected value that no longer matches its
// seal reports here; the game checks the guard at the end of a run and reacts when the check
// fails. One for the process; safe to use from any thread.
class TamperGuard {
public:
    static TamperGuard& Instance();

    // Called by a protected value that finds itself changed behind its back.
    void Report(std::string_view what);

    // True while nothing has been reported.
    bool Check() const;

    // What the game does about it: writes an error line naming the first finding to the log.
    void React() const;

    // How many findings were reported, and the first of them.
    int ReportCount() const;
    std::string FirstReport() const;

    // Forgets every finding (a new session, tests).
    void Reset();

private:
    TamperGuard() = default;

    mutable std::mutex m_Mutex;
    int m_Count = 0;
    std::string m_First;
};

}  // namespace platform
