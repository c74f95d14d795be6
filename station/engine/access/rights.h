// The rights of the limited access level by what each guards (rights 4, 7 and 9 guard
// nothing), and the check through a hook that may be missing: no hook grants no right. A
// header only, so that every area asks by name without linking the access library.
#pragma once

#include <functional>

namespace station {

inline constexpr int kRightAddChanel = 1;       // a new camera window; closing one
inline constexpr int kRightReview = 2;          // the recording viewer
inline constexpr int kRightClearArchive = 3;    // the viewer's clear-archive button
inline constexpr int kRightAdjNet = 5;          // network settings
inline constexpr int kRightDiskWriteMode = 6;   // disk write mode
inline constexpr int kRightPrior = 8;           // camera names and priorities
inline constexpr int kRightConfigurations = 10; // stored configurations
inline constexpr int kRightCameraSelect = 11;   // camera, station and board of a camera window
inline constexpr int kRightFormat = 12;         // the boards' picture format
inline constexpr int kRightSource = 13;         // the boards' video source
inline constexpr int kRightCameraSettings = 14; // a camera window's `FindBtn`
inline constexpr int kRightWorkLog = 15;        // work-log settings and viewer
inline constexpr int kRightStealth = 16;        // stealth and autostart
inline constexpr int kRightManualRecord = 17;   // a camera window's `WriteBtn`
inline constexpr int kRightCaptureTuning = 18;  // capture tuning
inline constexpr int kRightBoardMap = 19;       // the boards' I2C map
inline constexpr int kRightMonControl = 20;     // control-monitor modes

// Right n through `querry`; a hook that is not set denies it.
inline bool RightGranted(const std::function<bool(int)>& querry, int right) {
    return querry && querry(right);
}

} // namespace station
