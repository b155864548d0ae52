#pragma once

#include <string>
#include <string_view>

namespace platform {

// Collects what the protected values notice. A protected value that no longer matches its
// seal reports here; the game checks the guard at the end of a run and reacts when the check
// fails. Safe to use from any thread.
class TamperGuard {
public:
    // Called by a protected value that finds itself changed behind its back.
    static void Report(std::string_view what);

    // True while nothing has been reported.
    static bool Check();

    // What the game does about it: writes an error line naming the first finding to the log.
    static void React();

    // How many findings were reported, and the first of them.
    static int ReportCount();
    static std::string FirstReport();

    // Forgets every finding (a new session, tests).
    static void Reset();
};

}  // namespace platform
