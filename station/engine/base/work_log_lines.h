// The language lines of the work-log viewer and the work-log settings dialog
// (station/language/lng-lines.md).
#pragma once

namespace station::work_log_lines {

inline constexpr int kTimeGroup = 206; // the viewer's day group
inline constexpr int kSettingsCaption = 213;
inline constexpr int kLogOn = 214;         // C1
inline constexpr int kKeepFiles = 215;     // Label1
inline constexpr int kDays = 216;          // Label2
inline constexpr int kWorkLogGroup = 217;  // GroupBox1
inline constexpr int kCategoryGroup = 218; // GroupBox2
inline constexpr int kCategoryFirst = 219; // C2 .. C6: 219 .. 223
inline constexpr int kSettingsChanged = 224;
inline constexpr int kSettingsClosed = 225;
inline constexpr int kViewerCaption = 226;
inline constexpr int kViewerLinesGroup = 227;
inline constexpr int kSettingsOpened = 232;
inline constexpr int kViewerOpened = 242;
inline constexpr int kViewerClosed = 243;

// The off-line of box Cn (n = 1..6); its on-line is the next one.
inline constexpr int OffLine(int n) {
    constexpr int kOff[] = {228, 230, 233, 235, 237, 239};
    return kOff[n - 1];
}

} // namespace station::work_log_lines
