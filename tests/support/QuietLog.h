#pragma once

namespace tarnwick_test {

// Keeps the log off the console while it lives, so that the warnings a test provokes on
// purpose do not read as failures in its output. Scopes nest: the console comes back when
// the last one ends.
class QuietLog {
public:
    QuietLog();
    ~QuietLog();
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    static int s_Depth;
};

}  // namespace tarnwick_test
