#include "board.h"

#include <fstream>
#include <string>

namespace machine {
namespace {

constexpr std::uint8_t kCrosspoint = 0x4C;
constexpr std::uint8_t kDac = 0x48;

} // namespace

Board::Board(int index, BoardConfig config, const MachineConfig& machine, FaultLog& log)
    : index_(index), config_(std::move(config)), log_(log), busy_ms_(machine.crosspoint_busy_ms),
      monitor_log_(machine.monitor_log) {}

// index_ is 0-based, so board index 1, input 3 gives 16 + 3 = 19.
int Board::camera_number(int input) const {
    if (input < 1 || input > kCrosspointInputs ||
        !config_.cameras[std::size_t(input - 1)].connected) {
        return 0;
    }
    return 16 * index_ + input;
}

// Bit input-1 holds the level; all sensors start high (0xFFFF).
void Board::set_sensor(int input, bool level) {
    const std::uint16_t bit = std::uint16_t(1u << (input - 1));
    sensors_ = level ? std::uint16_t(sensors_ | bit) : std::uint16_t(sensors_ & ~bit);
}

// The signed difference keeps the test right across wraparound of the millisecond clock.
// busy_armed_ is false when busy_ms_ is 0, so that setting disables the busy line.
bool Board::busy(int bus, std::uint32_t now) const {
    return bus == config_.crosspoint_bus && busy_armed_ && std::int32_t(now - busy_until_) < 0;
}

// Bit 7 rejects the byte, the low nibble is the input minus one, bits 4-5 the output minus one and
// bit 6 picks monitor over capture. Example: 0x53 routes input 4 to monitor output 2.
void Board::crosspoint_byte(std::uint8_t b, int chip, std::uint64_t field) {
    last_crosspoint_ = b;
    if (b & 0x80) {
        log_.record(FaultKind::CrosspointByte, chip, field, 0, b, "crosspoint byte ignored");
        return;
    }
    // The read-back byte is kept even for a rejected byte.
    const int input = (b & 0x0F) + 1;
    const std::size_t output = (b >> 4) & 3;
    if (b & 0x40) {
        monitor_[output] = std::uint8_t(input);
        if (!monitor_log_.empty()) {
            std::ofstream(monitor_log_, std::ios::app) << "board " << index_ + 1 << " monitor "
                                                       << output + 1 << " input " << input << "\n";
        }
    } else {
        capture_[output] = std::uint8_t(input);
    }
}

Board::Outcome Board::transaction(int bus, std::uint8_t db0, const std::uint8_t* data, int count,
                                  int chip, std::uint64_t field, std::uint32_t now) {
    Outcome out;
    // Bit 0 of the address byte marks a read; devices match on the address with that bit cleared.
    const bool read = (db0 & 1) != 0;
    const std::uint8_t write_addr = std::uint8_t(db0 & 0xFE);
    const std::uint8_t sensor_low = std::uint8_t(config_.sensor_address & 0xFE);
    // The sensor inputs answer at two addresses: the lower reads inputs 1-8, the one 2 above reads
    // 9-16.
    const std::uint8_t sensor_high = std::uint8_t(sensor_low + 2);

    if (bus == config_.crosspoint_bus && write_addr == kCrosspoint) {
        out.ack = true;
        if (read) {
            // A read returns the last byte written, with bit 0 flipped while a mismatch is
            // injected.
            out.byte =
                readback_mismatch_ ? std::uint8_t(last_crosspoint_ ^ 0x01) : last_crosspoint_;
        } else {
            for (int i = 0; i < count; ++i) {
                crosspoint_byte(data[i], chip, field);
            }
            // Every write, even one with no data bytes, restarts the busy window from now.
            busy_until_ = now + busy_ms_;
            busy_armed_ = busy_ms_ > 0;
        }
        return out;
    }
    if (bus == config_.dac_bus && write_addr == kDac) {
        if (read) {
            return out; // the DAC is write-only: no acknowledge
        }
        // The first byte must be a command 0xF0-0xF3, which selects outputs 1-4. A bad command is
        // not acknowledged. A write without data bytes is acknowledged and stores nothing.
        if (count >= 1 && (data[0] < 0xF0 || data[0] > 0xF3)) {
            log_.record(FaultKind::DacCommand, chip, field, 0, data[0], "unknown DAC command");
            return out;
        }
        out.ack = true;
        if (count >= 2) {
            std::uint8_t level = data[1];
            if (level > 63) {
                log_.record(FaultKind::DacLevel, chip, field, 0, level,
                            "DAC level " + std::to_string(level) + " stored as 63");
                level = 63;
            }
            dac_[data[0] - 0xF0u] = level;
        }
        return out;
    }
    if (bus == config_.relay_bus && write_addr == config_.relay_address) {
        out.ack = true;
        if (read) {
            out.byte = relay_;
        } else if (count > 0) {
            // Only the last byte of a multi-byte write is kept.
            relay_ = data[count - 1];
        }
        return out;
    }
    if (bus == config_.sensor_bus && (write_addr == sensor_low || write_addr == sensor_high)) {
        out.ack = true;
        if (read) {
            out.byte =
                write_addr == sensor_low ? std::uint8_t(sensors_) : std::uint8_t(sensors_ >> 8);
        }
        return out;
    }
    // ack stays false, so the chip sees no acknowledge.
    return out; // no device at the address
}

} // namespace machine
