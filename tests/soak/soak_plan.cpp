/*
 * Builds the soak's plan from a wrap tick and a cycle count. Each cycle's events are placed at
 * start plus the cycle's offset plus the event's offset. The plan gets them twice: as machine.ini
 * lines (scenes under [camera1.3], faults under [schedule]), and as the motion and sensor alarms,
 * stuck ticks and screenshot times that the checks compare against. Cycle 0 also carries one
 * motion alarm and one sensor alarm that cross the wrap.
 */
#include "soak_plan.h"

#include <sstream>

namespace soak {

Plan MakePlan(std::uint32_t wrap, int cycles) {
    Plan p;
    p.wrap = wrap;
    // Fewer than two cycles would end the run before cycle 1, where the wrap lies.
    p.cycles = cycles < 2 ? 2 : cycles;
    // Unsigned arithmetic: with wrap 0 this gives 4294967296 - 60000 = 4294907296.
    p.start = wrap - kCycleMs;
    std::ostringstream ini;
    std::ostringstream objects;
    std::ostringstream schedule;
    const auto object = [&](std::uint32_t tick) {
        objects << "object = " << tick << ", " << kMotionMs << ", 100, 300, 200, 200, 700, 300\n";
        p.motion.push_back({tick, kMotionMs});
    };
    const auto sensor = [&](std::uint32_t tick, std::uint32_t ms) {
        // The input closes at `tick` and opens again at tick + ms, so the default alarm closes at
        // offset 36500 and opens at 51500.
        schedule << "sensor = " << tick << ", 1, 5, 0\nsensor = " << tick + ms << ", 1, 5, 1\n";
        p.sensor.push_back({tick, ms});
    };
    for (int c = 0; c < p.cycles; ++c) {
        object(p.tick_at(c, kMotionAt));
        schedule << "error_bits = " << p.tick_at(c, kErrorBitsAt) << ", 2, 0x1000\n"
                 << "camera = " << p.tick_at(c, kUnplugAt) << ", 1, 10, 0\n"
                 << "camera = " << p.tick_at(c, kPlugAt) << ", 1, 10, 1\n"
                 << "i2c_stuck = " << p.tick_at(c, kStuckAt) << ", 1\n";
        p.stuck.push_back(p.tick_at(c, kStuckAt));
        sensor(p.tick_at(c, kSensorAt), kSensorMs);
        if (c == 0) {
            // This motion starts 1000 ms before the wrap and lasts 2500 ms, so it ends 1500 ms
            // after the wrap.
            object(wrap - kStraddleMotion);
            sensor(wrap - kStraddleSensor, kStraddleSensorMs);
        }
        for (const std::uint32_t at : {kLiveShot, kUnpluggedShot, kBackShot}) {
            for (std::uint32_t k = 0; k < kShotsInGroup; ++k) {
                const std::uint32_t offset = at + 1000 * k;
                // Nine shots per cycle, in live, unplugged, back order; the test finds cycle c's
                // groups at index c * 9.
                p.shots.push_back({std::uint32_t(c) * kCycleMs + offset, c, offset});
            }
        }
    }
    // Camera 3 keeps its noise but has no lighting drift: a station slowed down (the sanitizer
    // build) may take its frames seconds apart, and the drift between them reads as motion.
    ini << "[machine]\nrecord_log = records.txt\nmonitor_log = monitors.txt\n\n"
        << "[camera1.3]\ndrift = 0\n"
        << objects.str() << "\n[schedule]\n"
        << schedule.str();
    p.machine_ini = ini.str();
    return p;
}

std::string ShotTimes(const std::vector<Shot>& shots) {
    std::string out;
    for (const Shot& s : shots) {
        // Commas go only between the times; no shots give an empty string.
        out += (out.empty() ? "" : ",") + std::to_string(s.ms);
    }
    return out;
}

} // namespace soak
