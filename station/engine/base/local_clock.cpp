/*
 * Reads the station's local date and time, either from the state's clock hook or from Windows
 * local time. It also formats a reading for display and does proleptic Gregorian date arithmetic.
 */
#include "local_clock.h"

#include "base_state.h"

#include <win32/sysinfo.h>

#include <cstdio>

namespace station {
namespace {

// GetLocalTime fills unsigned WORD fields, which are widened here into the struct's ints.
LocalDateTime real_now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return LocalDateTime{now.wYear,   now.wMonth,  now.wDay,         now.wHour,
                         now.wMinute, now.wSecond, now.wMilliseconds};
}

} // namespace

// The state's clock hook, when set, replaces the system clock for every caller.
LocalDateTime LocalNow(const BaseState& base) {
    return base.LocalClock ? base.LocalClock() : real_now();
}

std::string ShortDateTime(const LocalDateTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return text;
}

// Counts the year from March so that February's leap day falls last. For 1970-01-01: y = 1969, era
// = 4, yoe = 369, doy = 306, doe = 135080, and 584388 + 135080 − 719468 = 0.
long long DaysFromCivil(int year, int month, int day) {
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The year 2100 is divisible by 100 but not by 400, so February 29 is rejected.
bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return false;
    }
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

} // namespace station
