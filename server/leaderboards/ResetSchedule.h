#pragma once

#include <string>

#include "server/storage/Records.h"

namespace server {

// When a board starts a new period, in UTC: never, every day at 00:00, every Monday at
// 00:00, or on the first of each month at 00:00.
class ResetSchedule {
public:
    enum class Kind { Never, Daily, Weekly, Monthly };

    // Start of the period that holds `now`; 0 for a board that never resets.
    static TimeMs PeriodStart(Kind kind, TimeMs now);
    // First moment after `now` at which a new period starts.
    static TimeMs NextPeriodStart(Kind kind, TimeMs now);

    static Kind Parse(const std::string& name);  // throws std::invalid_argument
    static std::string Name(Kind kind);
};

}  // namespace server
