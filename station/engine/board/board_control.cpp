/*
 * Drives the board's external I2C devices through the board library: a video multiplexer, a level
 * DAC, sensor inputs and a relay port, each located by the address index and board number in the
 * hardware map. Each access goes through transaction, which paces accesses on a board by
 * Settings.Delay, retries up to AutoRepeat extra times and counts errors. Per output it keeps what
 * is wanted and what was last sent and writes only when they differ; MapChanged clears the sent
 * side of devices that moved so their next switch or write reaches them. It also sets a few
 * decoder registers per chip.
 */
#include "board_control.h"

#include "settings/settings_files.h"
#include "win32/synch.h"
#include "win32/timeapi.h"

#include <algorithm>

namespace station {
namespace {

// Capture outputs use codes from 0 up, monitor outputs from this base; each output takes 16 codes,
// one per camera.
constexpr std::uint8_t kMonitorGroup = 0x40;
constexpr std::uint8_t kDacCommand = 0xF0;
constexpr LONG kResetLine = 9;
constexpr LONG kReadyLine = 8;
// More failed multiplexer writes than this since the last reset pulses the reset line of every
// present chip.
constexpr std::uint64_t kMuxFailuresBeforeReset = 100;

bool camera_ok(std::uint8_t camera) {
    return camera >= 1 && camera <= kCameraCount;
}

// Milliseconds since `tick`; a clock below it (wrapped) first resets it.
std::uint32_t since(std::uint32_t& tick) {
    const std::uint32_t now = timeGetTime();
    if (now < tick) {
        tick = now;
    }
    return now - tick;
}

// The outcome of one try.
struct Try {
    bool ok;
    int code; // the library's error code, when the try failed and `mismatch` is clear
    // Set when the write succeeded but the read-back gave another byte; counted apart from library
    // errors.
    bool mismatch;
};
constexpr Try kTryOk{true, 0, false};

} // namespace

BoardControl::BoardControl(const BoardLibrary& library,
                           const std::array<bool, kChipCount>& chip_present, const HrdMapTable& map)
    : library_(library), chip_present_(chip_present), map_(map) {
    // Every board starts as if just written, so the first access on each waits one pacing delay.
    I2CLastTick.fill(timeGetTime());
    ResetMuxBookkeeping();
}

void BoardControl::ResetMuxBookkeeping() {
    CaptureMuxWanted.fill(1);
    // Sent is seeded with kCameraCount, not the wanted 1, so the first switch writes camera 1
    // whenever there is more than one camera.
    CaptureMuxSent.fill(kCameraCount);
    MonitorMuxWanted.fill(1);
    MonitorMuxSent.fill(kCameraCount);
}

bool BoardControl::chip_ok(int k) const {
    // Boards are numbered 1..kChipCount, while chip_present_ is indexed from 0.
    return k >= 1 && k <= kChipCount && chip_present_[static_cast<std::size_t>(k - 1)];
}

BoardControl::Device BoardControl::device(std::int32_t address_index, const std::uint8_t* addresses,
                                          int count, std::int32_t board) const {
    // A map entry outside its address list, a board outside 1..kChipCount or not present, or
    // control being off makes the device unusable and callers skip it; index 1 takes addresses[0].
    if (!on() || address_index < 1 || address_index > count || !chip_ok(board)) {
        return {false, 0, 0};
    }
    return {true, addresses[address_index - 1], board};
}

BoardControl::Device BoardControl::mux_device() const {
    return device(map_.CommAdr, kMuxAddresses.data(), kCommAddressCount, map_.CommChanel);
}
BoardControl::Device BoardControl::dac_device() const {
    return device(map_.DacAdr, kDacAddresses.data(), kDacAddressCount, map_.DacChanel);
}
BoardControl::Device BoardControl::sensor_device() const {
    return device(map_.SensAdr, kSensorAddresses.data(), kSensAddressCount, map_.SensChanel);
}
BoardControl::Device BoardControl::relay_device() const {
    return device(map_.UprAdr, kRelayAddresses.data(), kUprAddressCount, map_.UprChanel);
}

void BoardControl::pace(int board) {
    // A delay of 0 or less turns pacing off.
    if (Settings.Delay <= 0) {
        return;
    }
    std::uint32_t& last = I2CLastTick[static_cast<std::size_t>(board - 1)];
    const auto delay = static_cast<std::uint32_t>(Settings.Delay);
    // Sleeps until the deadline rather than spinning on the clock; a Sleep may end early or
    // late by the clock's granularity, so the passed time is read again after it.
    for (std::uint32_t passed = since(last); passed <= delay; passed = since(last)) {
        // Sleeps the rest plus one: with delay 10 and 4 ms passed it sleeps 7, and the loop ends
        // once more than the delay has passed.
        Sleep(delay + 1 - passed);
    }
}

template <class Attempt> bool BoardControl::transaction(int kind, int board, Attempt attempt) {
    // AutoRepeat counts extra tries: 0 gives one try, 2 gives three, and a negative value still
    // gives one; widening to 64 bits keeps the + 1 from overflowing.
    const std::int64_t tries = std::max<std::int64_t>(1, std::int64_t{Settings.AutoRepeat} + 1);
    for (std::int64_t i = 0; i < tries; ++i) {
        pace(board);
        const Try t = attempt();
        if (t.ok) {
            return true;
        }
        if (t.mismatch) {
            Counters.CountReadBackMismatch();
        } else {
            Counters.CountError(kind, t.code);
        }
    }
    // Only a transaction that used up all its tries adds to the per-kind failure total; each
    // failed try was counted above.
    CountUp(Counters.I2CFailTotals[static_cast<std::size_t>(kind)]);
    return false;
}

bool BoardControl::mux_write(std::uint8_t byte) {
    const Device d = mux_device();
    // The library numbers chips from 0, the map boards from 1.
    const LONG chip = d.board - 1;
    std::uint32_t& last = I2CLastTick[static_cast<std::size_t>(chip)];
    return transaction(kMuxDevices, d.board, [&]() -> Try {
        const LONG written = lib().I2CHWWrite2(d.address, byte, chip);
        // The time is stamped even on failure, so pacing of the next try starts from this write.
        last = timeGetTime();
        // The error code is taken right after the write, before the ready wait calls the library
        // again.
        const int write_code = written != 0 ? lib().I2CGetLastError(chip) : 0;
        if (Settings.UseCommReady != 0) {
            const auto delay =
                static_cast<std::uint32_t>(std::max<std::int32_t>(0, Settings.Delay));
            std::uint32_t write_tick = last;
            // Polls the ready line until it reads 0 or Settings.Delay milliseconds have passed
            // since the write; the try goes on either way.
            while (!WaitCommReady(d.board) && since(write_tick) <= delay) {
            }
        }
        if (written != 0) {
            return {false, write_code, false};
        }
        if (Settings.UseCheckComm == 0) {
            return kTryOk;
        }
        BYTE read = 0;
        // Reads back at address + 1, the read form of the 8-bit I2C address, and treats a
        // differing byte as a mismatch.
        if (lib().I2CHWRead(d.address + 1, &read, chip) != 0) {
            return {false, lib().I2CGetLastError(chip), false};
        }
        return read == byte ? kTryOk : Try{false, 0, true};
    });
}

void BoardControl::mux_failed() {
    CountUp(Counters.MuxFailSinceReset);
    // Only reset_bus clears the count; a successful write does not.
    if (Counters.MuxFailSinceReset > kMuxFailuresBeforeReset) {
        reset_bus();
    }
}

void BoardControl::reset_bus() {
    for (int k = 1; k <= kChipCount; ++k) {
        if (!chip_ok(k)) {
            continue;
        }
        // Writes 0 and then, after one millisecond, 1 to the reset line of each present chip.
        lib().SetGPDATABits(kResetLine, kResetLine, 0, 0, k - 1);
        Sleep(1);
        lib().SetGPDATABits(kResetLine, kResetLine, 1, 0, k - 1);
    }
    CountUp(Counters.BusResetCount);
    Counters.MuxFailSinceReset = 0;
}

void BoardControl::SwitchCaptureMux(bool stop, int k) {
    if (!on() || k < 1 || k > kChipCount) {
        return;
    }
    const auto i = static_cast<std::size_t>(k - 1);
    if (stop) {
        // With `stop` set, TarvoRiscStop and TarvoRiscStart bracket the switch even when no write
        // is needed.
        lib().TarvoRiscStop(0, 0, k - 1);
    }
    const std::uint8_t camera = CaptureMuxWanted[i];
    if (camera != CaptureMuxSent[i] && camera_ok(camera) && mux_device().usable) {
        // Capture output k uses codes from 16*(k-1): board 2, camera 3 gives 16 + 2 = 18.
        const auto byte = static_cast<std::uint8_t>(16 * (k - 1) + (camera - 1));
        if (mux_write(byte)) {
            // Sent changes only on success, so a failed switch is tried again at the next call.
            CaptureMuxSent[i] = camera;
        } else {
            mux_failed();
        }
    }
    if (stop) {
        lib().TarvoRiscStart(k - 1);
    }
}

void BoardControl::SwitchMonitorMux(int m) {
    if (!on() || m < 1 || m > kMonitorCount) {
        return;
    }
    const auto i = static_cast<std::size_t>(m - 1);
    const std::uint8_t camera = MonitorMuxWanted[i];
    if (camera == MonitorMuxSent[i] || !camera_ok(camera) || !mux_device().usable) {
        return;
    }
    // Monitor 1, camera 4 gives 0x40 + 0 + 3 = 0x43.
    const auto byte = static_cast<std::uint8_t>(kMonitorGroup + 16 * (m - 1) + (camera - 1));
    if (mux_write(byte)) {
        MonitorMuxSent[i] = camera;
    } else {
        mux_failed();
    }
}

void BoardControl::WriteCameraLevel(std::int32_t level, int k) {
    if (k < 1 || k > kChipCount) {
        return;
    }
    std::int32_t& sent = DacLevelSent[static_cast<std::size_t>(k - 1)];
    if (level == sent) {
        return;
    }
    // The level is marked sent before the write and even when the DAC is unusable or the write
    // fails, so it goes out again only when it changes or MapChanged resets it.
    sent = level;
    const Device d = dac_device();
    if (!d.usable) {
        return;
    }
    const LONG chip = d.board - 1;
    // One DAC command per board: 0xF0 + (k - 1), so board 3 uses 0xF2.
    const auto command = static_cast<BYTE>(kDacCommand + (k - 1));
    transaction(kDacDevice, d.board, [&]() -> Try {
        const LONG r = lib().I2CHWWrite3(d.address, command, static_cast<BYTE>(level), chip);
        I2CLastTick[static_cast<std::size_t>(chip)] = timeGetTime();
        return r == 0 ? kTryOk : Try{false, lib().I2CGetLastError(chip), false};
    });
}

void BoardControl::UpdateRelayOutputs(CameraSlots& slots) {
    for (int pin = 1; pin <= kRelayCount; ++pin) {
        bool driven = false;
        bool active = false;
        std::int32_t level = 0;
        for (int s = 1; s <= kSlotCount; ++s) {
            const CameraAlarmFields* w = slots.Window(s);
            if (w == nullptr || w->UseOutput == 0 || w->OutputPin != pin) {
                continue;
            }
            if (!active) {
                level = w->OutputState; // the first active one, or else the last one taken
            }
            driven = true;
            if (w->OutputActive != 0) {
                active = true;
            }
        }
        if (!driven) {
            continue;
        }
        // Pin n is bit n - 1: pin 3 is 0x04.
        const auto bit = static_cast<std::uint8_t>(1u << (pin - 1));
        // Level 1 sets the bit while active and clears it while idle, level 0 the other way round;
        // any other level, and a pin no window drives, leaves the bit as it was.
        if ((active && level == 1) || (!active && level == 0)) {
            RelayByte = static_cast<std::uint8_t>(RelayByte | bit);
        } else if ((active && level == 0) || (!active && level == 1)) {
            RelayByte = static_cast<std::uint8_t>(RelayByte & ~bit);
        }
    }
    WriteRelayOutputs();
}

void BoardControl::WriteRelayOutputs() {
    // relay_unsent_ forces a write of an unchanged byte after the relay device moved.
    if (RelayByte == RelayByteSent && !relay_unsent_) {
        return;
    }
    // Recorded as sent before the write, so a failed write goes out again only when the byte
    // changes or the device moves.
    RelayByteSent = RelayByte;
    relay_unsent_ = false;
    const Device d = relay_device();
    if (!d.usable) {
        return;
    }
    const LONG chip = d.board - 1;
    const BYTE byte = RelayByte;
    transaction(kRelayDevices, d.board, [&]() -> Try {
        const LONG r = lib().I2CHWWrite2(d.address, byte, chip);
        I2CLastTick[static_cast<std::size_t>(chip)] = timeGetTime();
        return r == 0 ? kTryOk : Try{false, lib().I2CGetLastError(chip), false};
    });
}

void BoardControl::MapChanged(const HrdMapTable& before) {
    if (before.CommAdr != map_.CommAdr || before.CommChanel != map_.CommChanel) {
        // No camera is 0: every multiplexer output takes its wanted camera at the next switch.
        CaptureMuxSent.fill(0);
        MonitorMuxSent.fill(0);
    }
    if (before.DacAdr != map_.DacAdr || before.DacChanel != map_.DacChanel) {
        // With -1 stored, the next level for each board is written unless it is -1 itself.
        DacLevelSent.fill(-1);
    }
    if (before.UprAdr != map_.UprAdr || before.UprChanel != map_.UprChanel) {
        relay_unsent_ = true;
    }
}

void BoardControl::WriteAllRelaysOff() {
    // Sets every bit and makes the sent byte differ, so the write below goes out.
    RelayByte = 255;
    RelayByteSent = 0;
    WriteRelayOutputs();
}

void BoardControl::ReadSensorInputs() {
    const Device d = sensor_device();
    if (!d.usable) {
        return;
    }
    const LONG chip = d.board - 1;
    // Starts from the last word, so a half whose read fails keeps its old byte.
    const auto word = static_cast<std::uint16_t>(SensorWord);
    std::uint8_t bytes[2] = {static_cast<std::uint8_t>(word & 0xFF),
                             static_cast<std::uint8_t>(word >> 8)};
    for (int half = 0; half < 2; ++half) {
        // The low byte comes from the base address, the high byte from address + 2.
        const LONG address = d.address + 2 * half;
        BYTE read = 0;
        const bool ok = transaction(kSensorDevices, d.board, [&]() -> Try {
            read = 0;
            const LONG r = lib().I2CHWRead(address, &read, chip);
            I2CLastTick[static_cast<std::size_t>(chip)] = timeGetTime();
            return r == 0 ? kTryOk : Try{false, lib().I2CGetLastError(chip), false};
        });
        if (ok) {
            bytes[half] = read;
        }
    }
    // Reassembles the word with the second read as the high byte.
    SensorWord = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[1] << 8 | bytes[0]));
}

bool BoardControl::WaitCommReady(int board) {
    if (!on() || board < 1 || board > kChipCount) {
        return false;
    }
    LONG value = -1;
    // Only a read value of 0 counts as ready; value starts at -1 so anything else reads as not
    // ready.
    lib().GetGPDATABits(kReadyLine, kReadyLine, &value, 0, board - 1);
    return value == 0;
}

void BoardControl::SetVerticalFilter(int k) {
    if (!on() || !chip_ok(k)) {
        return;
    }
    lib().WriteDecoder(0x6C, 1, k - 1);
    lib().WriteDecoder(0xEC, 1, k - 1);
}

void BoardControl::SetLumaNotch(int k, bool notch_off) {
    if (!on() || k < 1 || k > kChipCount) {
        return;
    }
    BYTE even = 0;
    BYTE odd = 0;
    // Read-modify-write of registers 0x2C and 0xAC: only bit 7 changes, set when notch_off is true
    // and cleared otherwise.
    lib().ReadDecoder(0x2C, &even, k - 1);
    lib().ReadDecoder(0xAC, &odd, k - 1);
    const auto apply = [notch_off](BYTE v) {
        return static_cast<BYTE>(notch_off ? (v | 0x80) : (v & 0x7F));
    };
    lib().WriteDecoder(0x2C, apply(even), k - 1);
    lib().WriteDecoder(0xAC, apply(odd), k - 1);
}

void BoardControl::SetScalingLoop(int k) {
    if (!on() || !chip_ok(k)) {
        return;
    }
    lib().WriteDecoder(0x40, 0x20, k - 1);
    lib().WriteDecoder(0xC0, 0x20, k - 1);
}

void BoardControl::SetAdcRegister(int k) {
    if (!on() || !chip_ok(k)) {
        return;
    }
    lib().WriteDecoder(0x68, 0x92, k - 1);
}

} // namespace station
