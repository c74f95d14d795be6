// For tests in another process: the faults of [schedule] falling due, and the record log of
// [machine] record_log (what the free-running machine does, one line an event).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/config.h"
#include "machine/machine.h"

namespace machine {

class Schedule {
public:
    // `start`: the tick the machine started at; ticks count on from it across 2^32.
    Schedule(std::vector<ScheduledFault> faults, std::uint32_t start);
    bool empty() const { return pending_.empty(); }
    // The faults whose tick has come, each once, in the order of their ticks.
    std::vector<ScheduledFault> take_due(std::uint32_t now);

private:
    std::vector<ScheduledFault> pending_; // latest first
    std::uint32_t start_;
};

// What the record log looks at after a field.
struct MachineSnapshot {
    std::vector<std::uint64_t> fields;   // per chip
    std::vector<std::uint64_t> captured; // per chip: fields the DMA took lines of
    std::vector<unsigned> resets;        // per chip
    std::size_t faults = 0;
    std::vector<std::string> new_faults; // recorded since the last look: "chip c <kind>: detail"
    std::vector<Tone> new_tones;         // the speaker's tones started since the last look
    std::vector<std::uint8_t> relays;    // per board
    std::vector<std::array<int, 4>> monitors; // per board: the input on monitor outputs 1-4
};

class RecordLog {
public:
    explicit RecordLog(std::string path);
    bool on() const { return !path_.empty(); }
    // A status line once a second, a line per relay or monitor change and per new fault.
    void observe(std::uint32_t now, const MachineSnapshot& snapshot);
    void done(std::uint32_t now, const ScheduledFault& fault);

private:
    void append(const std::string& line);
    std::string path_;
    bool status_written_ = false;
    std::uint32_t last_status_ = 0;
    std::vector<int> relays_; // -1: not written yet
    std::vector<std::array<int, 4>> monitors_;
};

} // namespace machine
