/*
 * Keeps scheduled faults in tick order and hands out those that are due, and writes a text log of
 * what the running machine does. Schedule sorts its list once so the earliest fault is at the
 * back, then take_due pops from the back. RecordLog keeps the last relay and monitor values it
 * wrote, so only changes become lines. It limits the status line to one per 1000 ticks. Each line
 * opens the file, appends and closes it again.
 */
#include "records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace machine {

Schedule::Schedule(std::vector<ScheduledFault> faults, std::uint32_t start)
    : pending_(std::move(faults)), start_(start) {
    // Unsigned distances from the start: a tick past 2^32 sorts after one before it.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [this](const ScheduledFault& a, const ScheduledFault& b) {
                         // Sorts descending by unsigned distance from the start, so the earliest
                         // fault ends at the back. With start 0xFFFFFF00, tick 0x40 has distance
                         // 0x140 and tick 0xFFFFFF80 has 0x80, so 0xFFFFFF80 comes out first.
                         return std::uint32_t(a.tick - start_) > std::uint32_t(b.tick - start_);
                     });
}

std::vector<ScheduledFault> Schedule::take_due(std::uint32_t now) {
    std::vector<ScheduledFault> due;
    // A fault is due once its distance is no larger than now's distance. A tick listed before the
    // start has a distance near 2^32, so it falls due only after nearly 2^32 ticks.
    while (!pending_.empty() &&
           std::uint32_t(pending_.back().tick - start_) <= std::uint32_t(now - start_)) {
        due.push_back(pending_.back());
        pending_.pop_back();
    }
    return due;
}

RecordLog::RecordLog(std::string path) : path_(std::move(path)) {}

void RecordLog::append(const std::string& line) {
    // If the file cannot be opened, the line is dropped and nothing is thrown.
    std::ofstream(path_, std::ios::app) << line << '\n';
}

void RecordLog::observe(std::uint32_t now, const MachineSnapshot& s) {
    if (!on()) {
        return;
    }
    relays_.resize(s.relays.size(), -1); // the first look writes every board's relays
    for (std::size_t b = 0; b < s.relays.size(); ++b) {
        // No uint8_t equals -1, so a board seen for the first time is always written. After that,
        // only a changed byte is written.
        if (s.relays[b] != relays_[b]) {
            relays_[b] = s.relays[b];
            char text[80];
            std::snprintf(text, sizeof text, "tick %u relays board %zu byte 0x%02X", now, b + 1,
                          unsigned(s.relays[b]));
            append(text);
        }
    }
    // A board added to the snapshot starts at all -1, so its first look is written like the
    // relays.
    monitors_.resize(s.monitors.size(), {-1, -1, -1, -1});
    for (std::size_t b = 0; b < s.monitors.size(); ++b) {
        if (s.monitors[b] != monitors_[b]) {
            monitors_[b] = s.monitors[b];
            std::string line =
                "tick " + std::to_string(now) + " monitors board " + std::to_string(b + 1);
            for (const int input : s.monitors[b]) {
                line += " " + std::to_string(input);
            }
            append(line);
        }
    }
    // The snapshot carries only tones and faults that are new since the last look, so each one is
    // written as it comes, with no comparison.
    for (const Tone& t : s.new_tones) {
        append("tick " + std::to_string(now) + " tone from " + std::to_string(t.start_tick) +
               " hz " + std::to_string(std::lround(t.frequency())));
    }
    for (const std::string& f : s.new_faults) {
        append("tick " + std::to_string(now) + " fault " + f);
    }
    // Example: a status line at tick 500 blocks tick 1499 (distance 999), and tick 1500 writes the
    // next one. The unsigned difference keeps this working when the tick wraps past 2^32.
    if (status_written_ && std::uint32_t(now - last_status_) < 1000) {
        return;
    }
    status_written_ = true;
    last_status_ = now;
    std::string line = "tick " + std::to_string(now) + " fields";
    for (const std::uint64_t f : s.fields) {
        line += " " + std::to_string(f);
    }
    line += " captured";
    for (const std::uint64_t c : s.captured) {
        line += " " + std::to_string(c);
    }
    line += " resets";
    for (const unsigned r : s.resets) {
        line += " " + std::to_string(r);
    }
    append(line + " faults " + std::to_string(s.faults));
}

void RecordLog::done(std::uint32_t now, const ScheduledFault& f) {
    if (!on()) {
        return;
    }
    // Indexed by the kind's integer value, so this order has to follow the order of the enum.
    static const char* const kNames[] = {"error_bits", "i2c_nack", "i2c_stuck", "camera", "sensor"};
    std::string line = "tick " + std::to_string(now) + " done " + kNames[int(f.kind)] + " " +
                       std::to_string(f.unit);
    // Only camera and sensor faults name an input. A sensor fault for unit 1, input 5, value 0
    // becomes "tick N done sensor 1 5 0".
    if (f.kind == ScheduledFault::Kind::Camera || f.kind == ScheduledFault::Kind::Sensor) {
        line += " " + std::to_string(f.input);
    }
    append(line + " " + std::to_string(f.value));
}

} // namespace machine
