// The machine's record log of a soak run ("record_log" of machine.ini), read back, and the
// relay pulses it shows.
#pragma once

#include "soak_plan.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace soak {

// The machine's record log.
struct Status {
    std::uint32_t tick = 0;
    std::vector<std::uint64_t> fields;
    std::vector<std::uint64_t> captured;
    std::vector<unsigned> resets;
    std::size_t faults = 0;
};
struct Records {
    std::vector<Status> status;
    std::vector<std::pair<std::uint32_t, unsigned>> relays; // tick, byte of board 1
    std::vector<std::pair<std::uint32_t, int>> monitor;     // tick, input on board 1's monitor 1
    std::vector<std::uint32_t> tones;                       // start ticks of the speaker's tones
    std::vector<std::string> done;
    std::vector<std::string> faults;
};

Records ReadRecords(const std::filesystem::path& file);

// Ticks relative to the plan's start, so comparisons hold across the wrap.
std::uint32_t Rel(const Plan& p, std::uint32_t tick);

// The times relay `relay` of board 1 went on and off (relative ticks).
struct Pulse {
    std::uint32_t on = 0;
    std::uint32_t off = 0; // 0: still on at the end
};
std::vector<Pulse> Pulses(const Plan& p, const Records& r, int relay);

// Every scheduled alarm raised its relay once, within `react` ms, released after `hold` ms
// and no later than `late` ms after the alarm ended; no other pulse. Empty when so, else what
// differs.
std::string CheckPulses(const Plan& p, const std::vector<Alarm>& alarms,
                        const std::vector<Pulse>& pulses, std::uint32_t react, std::uint32_t hold,
                        std::uint32_t late);

} // namespace soak
