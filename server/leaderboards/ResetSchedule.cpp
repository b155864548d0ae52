/*
 * Turns a moment in UTC milliseconds into the start of the daily, weekly or monthly period around
 * it, and into the start of the next one. Days and weeks are plain arithmetic on days since 1970,
 * while months go through the chrono calendar because their lengths differ. Parse and Name map the
 * kinds to their text and back.
 */
#include "server/leaderboards/ResetSchedule.h"

#include <chrono>
#include <limits>
#include <stdexcept>

namespace server {
namespace {

using namespace std::chrono;

constexpr TimeMs k_DayMs = 24LL * 60 * 60 * 1000;

// C++ division rounds toward zero, so one is taken off when there is a remainder and the signs
// differ. A time of -1 ms then falls in day -1, not day 0.
TimeMs FloorDiv(TimeMs a, TimeMs b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

TimeMs MonthStart(year_month ym) {
    return duration_cast<milliseconds>(sys_days(ym / 1).time_since_epoch()).count();
}

}  // namespace

TimeMs ResetSchedule::PeriodStart(Kind kind, TimeMs now) {
    switch (kind) {
        case Kind::Never:
            return 0;
        case Kind::Daily:
            return FloorDiv(now, k_DayMs) * k_DayMs;
        case Kind::Weekly: {
            TimeMs day = FloorDiv(now, k_DayMs);
            // 1970-01-01 was a Thursday: Monday-based weekday = (day + 3) mod 7.
            TimeMs weekday = ((day + 3) % 7 + 7) % 7;
            // Day 0 has weekday 3, so its week starts on day -3, the Monday before.
            return (day - weekday) * k_DayMs;
        }
        case Kind::Monthly: {
            year_month_day date{floor<days>(sys_time<milliseconds>(milliseconds(now)))};
            return MonthStart(date.year() / date.month());
        }
    }
    return 0;
}

TimeMs ResetSchedule::NextPeriodStart(Kind kind, TimeMs now) {
    switch (kind) {
        case Kind::Never:
            return std::numeric_limits<TimeMs>::max();
        case Kind::Daily:
            return PeriodStart(kind, now) + k_DayMs;
        case Kind::Weekly:
            return PeriodStart(kind, now) + 7 * k_DayMs;
        case Kind::Monthly: {
            year_month_day date{floor<days>(sys_time<milliseconds>(milliseconds(now)))};
            // Adding a month to a year_month carries into the year, so December leads to January
            // of the next one.
            return MonthStart(date.year() / date.month() + months(1));
        }
    }
    return std::numeric_limits<TimeMs>::max();
}

ResetSchedule::Kind ResetSchedule::Parse(const std::string& name) {
    if (name == "never") return Kind::Never;
    if (name == "daily") return Kind::Daily;
    if (name == "weekly") return Kind::Weekly;
    if (name == "monthly") return Kind::Monthly;
    throw std::invalid_argument("unknown reset schedule \"" + name + "\" (never, daily, weekly or monthly)");
}

std::string ResetSchedule::Name(Kind kind) {
    switch (kind) {
        case Kind::Never: return "never";
        case Kind::Daily: return "daily";
        case Kind::Weekly: return "weekly";
        case Kind::Monthly: return "monthly";
    }
    return "never";
}

}  // namespace server
