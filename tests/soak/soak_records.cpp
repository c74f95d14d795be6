/*
 * Reads the machine's record log back line by line, sorting each "<word> <tick> <kind> ..." line
 * by its kind. Status lines, board 1's relay bytes and monitor inputs, tone starts, and "done" and
 * "fault" lines each go to their own list. Rel measures ticks from the plan's start in unsigned
 * arithmetic, so ticks after the wrap still order after earlier ones. Pulses turns the relay bytes
 * into on/off intervals for one relay, and CheckPulses matches those intervals against the planned
 * alarms.
 */
#include "soak_records.h"

#include "file_text.h"

#include <cstdlib>
#include <sstream>

namespace soak {

namespace fs = std::filesystem;
using tolm_test::ReadText;

Records ReadRecords(const fs::path& file) {
    Records r;
    std::istringstream lines(ReadText(file));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, what;
        std::uint32_t tick = 0;
        // The first word is skipped; a line with too few words leaves `what` empty and matches no
        // kind.
        words >> word >> tick >> what;
        if (what == "fields") {
            Status s;
            s.tick = tick;
            std::string w;
            std::vector<long long>* into = nullptr;
            std::vector<long long> fields, captured, resets;
            // Numbers go to fields until a "captured" or "resets" marker, then to that list;
            // "faults" reads its own count.
            while (words >> w) {
                if (w == "captured") {
                    into = &captured;
                } else if (w == "resets") {
                    into = &resets;
                } else if (w == "faults") {
                    words >> s.faults;
                } else {
                    (into != nullptr ? *into : fields).push_back(std::atoll(w.c_str()));
                }
            }
            s.fields.assign(fields.begin(), fields.end());
            s.captured.assign(captured.begin(), captured.end());
            s.resets.assign(resets.begin(), resets.end());
            r.status.push_back(s);
        } else if (what == "relays") {
            std::string board_word, byte_word, byte;
            int board = 0;
            words >> board_word >> board >> byte_word >> byte;
            if (board == 1) {
                // The byte is read as hex.
                r.relays.emplace_back(tick, unsigned(std::strtoul(byte.c_str(), nullptr, 16)));
            }
        } else if (what == "monitors") {
            std::string board_word;
            int board = 0, input = 0;
            words >> board_word >> board >> input;
            if (board == 1) {
                r.monitor.emplace_back(tick, input);
            }
        } else if (what == "tone") {
            std::string from_word;
            std::uint32_t start = 0;
            words >> from_word >> start;
            r.tones.push_back(start);
        } else if (what == "done") {
            r.done.push_back(line);
        } else if (what == "fault") {
            r.faults.push_back(line);
        }
    }
    return r;
}
std::uint32_t Rel(const Plan& p, std::uint32_t tick) {
    // With start 4294907296, tick 1000 after the wrap gives 1000 - 4294907296, which wraps to
    // 61000.
    return tick - p.start;
}
std::vector<Pulse> Pulses(const Plan& p, const Records& r, int relay) {
    std::vector<Pulse> out;
    bool on = false;
    for (const auto& [tick, byte] : r.relays) {
        // A low bit means energised; relay 3 is bit 2 of the byte.
        const bool energised = ((byte >> (relay - 1)) & 1u) == 0;
        if (energised && !on) {
            // off stays 0 if no later byte releases it.
            out.push_back({Rel(p, tick), 0});
        } else if (!energised && on) {
            // Only reached while on, so `out` holds the pulse being closed.
            out.back().off = Rel(p, tick);
        }
        on = energised;
    }
    return out;
}
std::string CheckPulses(const Plan& p, const std::vector<Alarm>& alarms,
                        const std::vector<Pulse>& pulses, std::uint32_t react, std::uint32_t hold,
                        std::uint32_t late) {
    std::ostringstream bad;
    std::vector<bool> used(pulses.size(), false);
    for (const Alarm& a : alarms) {
        const std::uint32_t at = Rel(p, a.tick);
        int n = 0;
        for (std::size_t i = 0; i < pulses.size(); ++i) {
            // A pulse belongs to an alarm when it starts within `react` ms of the alarm. One pulse
            // can match several alarms.
            if (pulses[i].on >= at && pulses[i].on <= at + react) {
                ++n;
                used[i] = true;
                // A pulse that never ended, that was released sooner than `hold`, or that was
                // released more than `late` ms past the alarm's end is reported.
                if (pulses[i].off == 0 || pulses[i].off < pulses[i].on + hold ||
                    pulses[i].off > at + a.ms + late) {
                    bad << "alarm at +" << at << ": on +" << pulses[i].on << " off +"
                        << pulses[i].off << "; ";
                }
            }
        }
        // Both no pulse and several pulses are reported.
        if (n != 1) {
            bad << "alarm at +" << at << ": " << n << " pulses; ";
        }
    }
    // A pulse that no alarm claimed was not scheduled.
    for (std::size_t i = 0; i < pulses.size(); ++i) {
        if (!used[i]) {
            bad << "unscheduled pulse on +" << pulses[i].on << "; ";
        }
    }
    return bad.str();
}

} // namespace soak
