/*
 * Adapts the live engine's board port to BoardControl and the board-control library. Multiplexer
 * switches first store the wanted camera in BoardControl's tables and then ask it to switch.
 * Level, filter, notch, relay and sensor calls pass to BoardControl. Saturation, hue, watchdog
 * snapshot, register compare and format reset go straight into the library table with chip index k
 * - 1, once library_chip allows it. Automatic level control reads the frame through a luma
 * callback and updates the camera table in place, using each camera's step history. Until Attach
 * has given the tables and window slots, level control, the notch flag and window-driven relays
 * have nothing to work on.
 */
#include "board_port_adapter.h"

#include "base/frame_pixels.h"
#include "base/limits.h"
#include "alarm/speaker.h"
#include "win32/synch.h"

#include <cstddef>

namespace station {
namespace {

// A camera number as board control keeps it; 0 (never switched to) for one out of range.
std::uint8_t camera_byte(int camera) {
    return ValidCamera(camera) ? static_cast<std::uint8_t>(camera) : 0;
}

} // namespace

BoardPortAdapter::BoardPortAdapter(const BoardLibrary& library, BoardControl& control,
                                   LevelStepTable& steps)
    : library_(library), control_(control), steps_(steps) {}

void BoardPortAdapter::Attach(LiveTables& tables, CameraSlots& windows) {
    tables_ = &tables;
    windows_ = &windows;
}

bool BoardPortAdapter::library_chip(int k) const {
    // Gates every direct library call in this file; the library takes the chip as index k - 1, so
    // k must be 1..kChipCount.
    return library_.BoardControlOn() && ValidChip(k);
}

bool BoardPortAdapter::BoardControlOn() const {
    return library_.BoardControlOn();
}

void BoardPortAdapter::SwitchCaptureMux(int k, int camera, bool stopDma) {
    if (!ValidChip(k)) {
        return;
    }
    // ValidChip is checked first because k - 1 indexes CaptureMuxWanted; the camera byte is stored
    // before SwitchCaptureMux, which takes it from there.
    control_.CaptureMuxWanted[static_cast<std::size_t>(k - 1)] = camera_byte(camera);
    control_.SwitchCaptureMux(stopDma, k);
}

void BoardPortAdapter::WriteCameraLevel(std::int32_t level, int k) {
    control_.WriteCameraLevel(level, k);
}

void BoardPortAdapter::SetSaturation(std::int32_t value, int k) {
    if (library_chip(k)) {
        library_.Table().TarvoSetSaturation(value, k - 1);
    }
}

void BoardPortAdapter::SetHue(std::int32_t value, int k) {
    if (library_chip(k)) {
        library_.Table().TarvoSetHue(value, k - 1);
    }
}

void BoardPortAdapter::SetVerticalFilter(int k) {
    control_.SetVerticalFilter(k);
}

void BoardPortAdapter::SetLumaNotch(int k) {
    if (!ValidChip(k)) {
        return;
    }
    // NotchOff is indexed by the chip number k itself, not k - 1, because the camera tables are
    // numbered from 1.
    const bool notch_off = tables_ != nullptr && tables_->NotchOff[static_cast<std::size_t>(k)];
    control_.SetLumaNotch(k, notch_off);
}

void BoardPortAdapter::TakeWatchdogSnapshot(int k) {
    if (library_chip(k)) {
        // Only the reads into the library are made here; nothing comes back to the caller.
        library_.Table().TarvoReadAllRegs(k - 1);
        library_.Table().TarvoReadRisc(k - 1);
    }
}

int BoardPortAdapter::CompareRegs(LONG* addresses, LONG* old, LONG* now, int k) {
    // Without board control or with k out of range this answers 0 and makes no library call.
    return library_chip(k) ? library_.Table().TarvoCompareRegs(addresses, old, now, k - 1) : 0;
}

int BoardPortAdapter::CompareRisc(LONG* addresses, LONG* old, LONG* now, int k) {
    return library_chip(k) ? library_.Table().TarvoCompareRisc(addresses, old, now, k - 1) : 0;
}

void BoardPortAdapter::ResetFormat(int k) {
    if (library_chip(k)) {
        library_.Table().TarvoResetFormat(k - 1);
    }
}

void BoardPortAdapter::SwitchMonitorMux(int m, int camera) {
    if (!ValidMonitor(m)) {
        return;
    }
    control_.MonitorMuxWanted[static_cast<std::size_t>(m - 1)] = camera_byte(camera);
    control_.SwitchMonitorMux(m);
}

void BoardPortAdapter::UpdateRelayOutputs() {
    if (windows_ != nullptr) {
        control_.UpdateRelayOutputs(*windows_);
    } else {
        // The relay byte as it stands still goes out if it differs from the one last sent.
        control_.WriteRelayOutputs(); // no window drives an output
    }
}

void BoardPortAdapter::ReadSensorInputs() {
    control_.ReadSensorInputs();
}

std::int16_t BoardPortAdapter::SensorWord() const {
    return control_.SensorWord;
}

void BoardPortAdapter::Tone(std::uint32_t frequency, std::uint32_t ms) {
    // Blocks the calling thread for `ms` milliseconds between switching the speaker on and off.
    SpeakerOn(frequency);
    Sleep(ms);
    SpeakerOff();
}

void BoardPortAdapter::AutoLevelCamera(int k, int a, const FrameFormat& format,
                                       const std::uint8_t* pixels) {
    // Any missing piece leaves the stored level untouched: no tables, chip or camera out of range,
    // no pixels, or an unknown frame format.
    if (tables_ == nullptr || !ValidChip(k) || !ValidCamera(a) || pixels == nullptr ||
        !FrameFormatKnown(format)) {
        return;
    }
    // The luma callback captures the format by reference and the pixel pointer, so the frame is
    // usable only during this call.
    const LevelFrame frame{
        format.Width, format.Height, format.BitCount,
        [&format, pixels](int x, int y) { return FramePixelLuma(x, y, format, pixels); }};
    // A reference into AdcRange[k][a], numbered from 1 like NotchOff, so the result is written
    // back in place; the step history uses k - 1 and a - 1.
    std::int32_t& level =
        tables_->AdcRange[static_cast<std::size_t>(k)][static_cast<std::size_t>(a)];
    // Qualified with station:: so the free function is called rather than this member of the same
    // name, which would hide it; it gets the current level and the camera's step history and
    // answers the new level.
    level = station::AutoLevelCamera(
        frame, level, steps_[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(a - 1)]);
}

void BoardPortAdapter::RecordLevelStep(int k, int c, std::int32_t step) {
    // Out-of-range chips or cameras are dropped without a word, since they index the step table.
    if (ValidChip(k) && ValidCamera(c)) {
        steps_[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c - 1)].Record(step);
    }
}

I2CFigures BoardPortAdapter::I2CCounters() const {
    I2CFigures f;
    f.ErrorCounts = control_.Counters.I2CErrorCounts;
    f.FailTotals = control_.Counters.I2CFailTotals;
    f.BusResetCount = control_.Counters.BusResetCount;
    return f;
}

void BoardPortAdapter::ClearI2CCounters() {
    control_.Counters.Clear();
}

} // namespace station
