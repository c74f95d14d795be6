// Record times of the archive (days since 30 December 1899, the time of day as the fraction)
// as the viewer shows them: the caption's date and time text and the range the date and time
// pickers accept.
#pragma once

#include <string>

namespace station {

// The pickers' range: 1 January 1900 .. 31 December 9999, as days.
inline constexpr double kPickerFirstDay = 2.0;
inline constexpr double kPickerLastDay = 2958466.0; // exclusive: the day after 31.12.9999

// A finite time within the pickers' range.
bool PickerTime(double days);

// "dd.mm.yyyy h:mm:ss" (the short date and the long time); empty outside the pickers' range.
std::string DateTimeText(double days);

// Civil date and time of day of a time within the pickers' range.
struct CivilTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};
CivilTime CivilOf(double days);
// The days of a civil date (the time of day 0).
double DaysOf(int year, int month, int day);

} // namespace station
