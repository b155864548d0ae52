/*
 * Only the outermost scope switches the console, and ending it always turns the console on.
 */
#include "QuietLog.h"

#include "engine/log/Log.h"

namespace tarnwick_test {

int QuietLog::s_Depth = 0;

QuietLog::QuietLog() {
    if (s_Depth++ == 0) engine::Log::SetConsoleEnabled(false);
}

QuietLog::~QuietLog() {
    if (--s_Depth == 0) engine::Log::SetConsoleEnabled(true);
}

}  // namespace tarnwick_test
