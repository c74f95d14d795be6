/*
 * Converts archive record times (whole days since 30 December 1899, the time of day as the
 * fraction) into civil dates, clock fields and caption text, and civil dates back into days. Each
 * conversion from days first checks the pickers' range.
 */
#include "view_time.h"

#include "base/local_clock.h"

#include <cmath>
#include <cstdio>

namespace station {

namespace {
// Days from 30 December 1899 to 1 January 1970.
constexpr long long kDaysTo1970 = 25569;
constexpr double kMsPerDay = 86400000.0;
} // namespace

bool PickerTime(double days) {
    return std::isfinite(days) && days >= kPickerFirstDay && days < kPickerLastDay;
}

CivilTime CivilOf(double days) {
    CivilTime t;
    if (!PickerTime(days)) {
        return t;
    }
    // Example: 25569.5 gives whole 25569 and z 0, which is 1 January 1970; the fraction gives
    // 43200000 ms, which is 12:00:00.000.
    const double whole = std::floor(days);
    long long z = static_cast<long long>(whole) - kDaysTo1970;
    // Civil date from days since 1970 (proleptic Gregorian).
    z += 719468;
    // An era is a 400-year block of 146097 days; subtracting 146096 first makes the division round
    // down for negative counts.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    long long ms = std::llround((days - whole) * kMsPerDay);
    // Rounding a fraction just below 1 can reach a full day; the clamp keeps the hour at 23
    // instead of 24.
    if (ms >= 86400000) {
        ms = 86399999;
    }
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

double DaysOf(int year, int month, int day) {
    return static_cast<double>(DaysFromCivil(year, month, day) + kDaysTo1970);
}

std::string DateTimeText(double days) {
    if (!PickerTime(days)) {
        return {};
    }
    const CivilTime t = CivilOf(days);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return buf;
}

} // namespace station
