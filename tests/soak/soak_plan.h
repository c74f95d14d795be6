// The soak's plan for one crossing of a tick wrap: the platform tick the stations start at, the
// machine's scenes and scheduled faults (machine.ini), the times the main station and the peer
// take their screenshots, and when the test fills the main station's archive disk. Everything
// repeats in one-minute cycles; the wrap lies at the start of cycle 1, and one alarm of each kind
// straddles it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

// Cycle offsets (ms) of what every cycle does.
inline constexpr std::uint32_t kCycleMs = 60000;
// Screenshots come in threes, a second apart: a loaded machine may delay two of them until they
// show the same frames, so one pair in a row that shows live pictures is enough.
inline constexpr std::uint32_t kShotsInGroup = 3;
inline constexpr std::uint32_t kLiveShot = 12000; // every window live
inline constexpr std::uint32_t kMotionAt = 15000; // an object crosses camera 3
inline constexpr std::uint32_t kMotionMs = 2500;
inline constexpr std::uint32_t kErrorBitsAt = 20000; // chip 2
inline constexpr std::uint32_t kUnplugAt = 21000;    // camera 10 (window 3)
inline constexpr std::uint32_t kUnpluggedShot = 24000;
inline constexpr std::uint32_t kPlugAt = 27000;
inline constexpr std::uint32_t kBackShot = 30000; // window 3 live again
// Chip 1, the crosspoint's bus, gets no acknowledge from just before the sensor alarm switches
// the alarm monitor until the station resets the bus (after 101 failed crosspoint writes of 21
// tries each, retried while the alarm lasts): an alarm long enough for that on a slow
// (sanitizer) build.
inline constexpr std::uint32_t kStuckAt = 36000;
inline constexpr std::uint32_t kSensorAt = 36500; // input 5 closed
inline constexpr std::uint32_t kSensorMs = 15000;
// The main station's archive disk, in cycle 1 only: filled from the outside before the sensor
// alarm starts, so the alarm's first frames find it full, and freed while the alarm lasts.
inline constexpr std::uint32_t kFillAt = 33000;
inline constexpr std::uint32_t kFreeAt = 44000;
// The alarms across the wrap.
inline constexpr std::uint32_t kStraddleMotion = 1000; // before the wrap
inline constexpr std::uint32_t kStraddleSensor = 500;
inline constexpr std::uint32_t kStraddleSensorMs = 2000;

struct Alarm {
    std::uint32_t tick = 0; // the object appears, the input closes
    std::uint32_t ms = 0;   // how long it lasts
};

struct Shot {
    std::uint32_t ms = 0; // after the station's start
    int cycle = 0;
    std::uint32_t offset = 0; // in its cycle
};

struct Plan {
    std::uint32_t wrap = 0;  // 2^31 or 2^32 (0)
    std::uint32_t start = 0; // the stations' first tick: one cycle before the wrap
    int cycles = 2;
    std::vector<Alarm> motion;
    std::vector<Alarm> sensor;
    std::vector<std::uint32_t> stuck; // ticks the crosspoint's bus got stuck
    std::vector<Shot> shots;          // the main station's
    std::string machine_ini;
    std::uint32_t run_ms() const { return std::uint32_t(cycles) * kCycleMs; }
    std::uint32_t tick_at(int cycle, std::uint32_t offset) const {
        return start + std::uint32_t(cycle) * kCycleMs + offset;
    }
};

// `wrap`: 0x80000000 or 0 (2^32); `cycles` at least 2.
Plan MakePlan(std::uint32_t wrap, int cycles);

// "a,b,c" of the shots' times.
std::string ShotTimes(const std::vector<Shot>& shots);

} // namespace soak
