/*
 * The live engine's main cycle, run from the main form's timer. Each tick compares the decoder
 * registers every time and the RISC program once a period, and runs the ten-minute capture
 * restart. It then runs the frame poll, chooses the monitor cameras, updates the relays and
 * sensors, repaints idle windows, renews remote subscriptions and sends each station its tick,
 * then frees the remote frame copies. The restart stops every present chip's capture. The restart
 * timer then waits until no chip reports capturing before it resets their formats and enables
 * their start-capture timers.
 */
#include "main_cycle.h"

#include "access/rights.h"
#include "base/local_clock.h"

#include <win32/sysinfo.h>

#include <algorithm>
#include <cstdio>

namespace station {

namespace {

// Upper-case hex of v's 32 bits, zero-padded to `digits`: hex(10, 2) is "0A", and hex(-1, 8) is
// "FFFFFFFF".
std::string hex(std::int32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

} // namespace

// Example: RegChangeLine(2, 0x1A, 5, 7, t) gives "Chip 2 Reg 1A Value=05-->07 Time t".
std::string RegChangeLine(int k, std::int32_t address, std::int32_t old, std::int32_t now,
                          const std::string& time) {
    return "Chip " + std::to_string(k) + " Reg " + hex(address, 2) + " Value=" + hex(old, 2) +
           "-->" + hex(now, 2) + " Time " + time;
}

std::string RiscChangeLine(int k, std::int32_t address, std::int32_t old, std::int32_t now,
                           const std::string& time) {
    return "Chip " + std::to_string(k) + " RISC " + hex(address, 8) + " Value=" + hex(old, 8) +
           "-->" + hex(now, 8) + " Time " + time;
}

MainCycle::MainCycle(FrameHandoff& handoff, CapturePort& capture, BoardPort& board,
                     RemotePort& remotes, MenuPort& menus, ChanelSlots& slots, LiveTables& tables,
                     const BaseState& base)
    : handoff_(handoff), capture_(capture), board_(board), slots_(slots), tables_(tables),
      remotes_(remotes), menus_(menus), base_(base) {}

// Both periods count from now, so the first restart and the first RISC check come only after a
// full period.
void MainCycle::StartPeriods() {
    RestartTick = GetTickCount();
    RiscCheckTick = RestartTick;
}

void MainCycle::set_main_timer(bool on) {
    MainCycleTimerEnabled = on;
    if (OnTimersChanged) {
        OnTimersChanged();
    }
}

void MainCycle::set_restart_timer(bool on) {
    RestartTimerEnabled = on;
    if (OnTimersChanged) {
        OnTimersChanged();
    }
}

void MainCycle::MainCycleTimerTimer() {
    // The timer is off while the steps run and on again at the end, so a tick cannot start inside
    // another.
    set_main_timer(false);
    CheckDecoderRegs();
    CheckRiscProgram();
    ten_minute_restart();
    handoff_.VideoProcess();
    ChooseMonitorCameras();
    board_.UpdateRelayOutputs();
    board_.ReadSensorInputs();
    windows_step();
    for (int n = 1; n <= kRemoteStationCount; ++n) {
        if (remotes_.Exists(n)) {
            remotes_.SendTick(n);
        }
    }
    handoff_.FreeFrameCopies();
    set_main_timer(true);
}

void MainCycle::ten_minute_restart() {
    // With board control on, nothing is timed while any present chip is not yet running.
    // RestartTick does not move, so an overdue restart fires as soon as all chips run.
    const bool on = board_.BoardControlOn();
    if (on) {
        for (int k = 1; k <= kChipCount; ++k) {
            const ChipCapture& chip = handoff_.Chip(k);
            if (chip.ChipPresent && !chip.ChipRunning.load(std::memory_order_acquire)) {
                return;
            }
        }
    }
    const std::uint32_t now = GetTickCount();
    // A tick count below the base (after wrap-around) moves the base to now, and the period counts
    // again from here.
    if (now < RestartTick) {
        RestartTick = now;
    }
    if (now - RestartTick <= kRestartPeriodMs) {
        return;
    }
    RestartTick = now;
    for (int k = 1; k <= kChipCount; ++k) {
        ChipCapture& chip = handoff_.Chip(k);
        // With board control off, no chip is stopped, but the base still moves and the restart
        // timer still starts.
        if (!chip.ChipPresent || !on) {
            continue;
        }
        menus_.EnableResMenu(false);
        menus_.EnableResItem(k, false);
        // The chip is marked not running, with no start pending, before its capture stops. Its
        // format item stays off until RestartTimerTimer enables it.
        chip.ChipRunning.store(false);
        chip.StartPending.store(false);
        capture_.Stop(k);
    }
    const Diagnostics* mes = handoff_.MesForm();
    if (mes != nullptr && mes->Visible) {
        board_.Tone(3000, 50);
    }
    set_restart_timer(true);
}

// Only chips with board control on, present and with a connected driver take part in the restart.
bool MainCycle::restart_chip(int k) const {
    const ChipCapture& chip = handoff_.Chip(k);
    return board_.BoardControlOn() && chip.ChipPresent && chip.DriverConnected;
}

// Fires until no restartable chip reports capturing; the first chip still capturing ends the tick.
// Then the timer goes off and the format menus follow the format right. Each chip's format is
// reset and its start-capture timer enabled.
void MainCycle::RestartTimerTimer() {
    if (handoff_.ProgramClosing.load(std::memory_order_acquire)) {
        return;
    }
    for (int k = 1; k <= kChipCount; ++k) {
        if (!restart_chip(k)) {
            continue;
        }
        handoff_.ReadCaptureStatus(k);
        if (handoff_.Chip(k).Status.CapturingNow) {
            return;
        }
    }
    set_restart_timer(false);
    const bool allowed = menus_.QuerryStatus(kRightFormat);
    menus_.EnableResMenu(allowed);
    bool started = false;
    for (int k = 1; k <= kChipCount; ++k) {
        if (!restart_chip(k)) {
            continue;
        }
        board_.ResetFormat(k);
        menus_.EnableResItem(k, allowed);
        handoff_.Chip(k).StartCaptureTimerEnabled = true;
        started = true;
    }
    // set_restart_timer has already notified; this tells listeners once more, only when some start
    // timer was enabled.
    if (started && handoff_.OnTimersChanged) {
        handoff_.OnTimersChanged();
    }
}

void MainCycle::ChooseMonitorCameras() {
    // Only a window that is given local frames clears its wait; any other would hold the
    // choice back for good.
    for (int s = 1; s <= kSlotCount; ++s) {
        const ChanelWindow* w = slots_.Used(s);
        if (w == nullptr || w->MonWait == 0 || w->RemNumber != 0 || !ValidChip(w->ChNumber)) {
            continue;
        }
        const ChipCapture& chip = handoff_.Chip(w->ChNumber);
        if (chip.ChipPresent && chip.ChipRunning.load(std::memory_order_acquire)) {
            return;
        }
    }
    // Each find-mode monitor gets the camera with the lowest CamPriority among windows requesting
    // it; ties keep the earlier slot. Example: priority 3 in slot 2 and 1 in slot 5 picks slot 5's
    // camera. A monitor that no window requested is not switched.
    for (int m = 1; m <= kMonitorCount; ++m) {
        if (!tables_.MonByFind[static_cast<std::size_t>(m)]) {
            continue;
        }
        int camera = 0;
        std::int32_t best = 0;
        for (int s = 1; s <= kSlotCount; ++s) {
            const ChanelWindow* w = slots_.Used(s);
            if (w == nullptr || w->AlarmMonNumber[static_cast<std::size_t>(m - 1)] == 0 ||
                w->MonRequest == 0 || !ValidCamera(w->CamNumber)) {
                continue;
            }
            const std::int32_t priority =
                tables_.CamPriority[static_cast<std::size_t>(w->CamNumber)];
            if (camera == 0 || priority < best) {
                camera = w->CamNumber;
                best = priority;
            }
        }
        if (camera != 0) {
            board_.SwitchMonitorMux(m, camera);
        }
    }
    // Every window is armed again: the wait is set and the request cleared, so each choice uses
    // only requests made since the last one.
    for (int s = 1; s <= kSlotCount; ++s) {
        if (ChanelWindow* w = slots_.Used(s)) {
            w->MonWait = 1;
            w->MonRequest = 0;
        }
    }
}

void MainCycle::windows_step() {
    for (int s = 1; s <= kSlotCount; ++s) {
        ChanelWindow* w = slots_.Used(s);
        if (w == nullptr) {
            continue;
        }
        // A window with no frame for more than kWindowRepaintMs is repainted. Moving LastFrameTick
        // limits this to once per period.
        const std::uint32_t now = GetTickCount();
        if (now < w->LastFrameTick) {
            w->LastFrameTick = now;
        }
        if (now - w->LastFrameTick > kWindowRepaintMs) {
            if (ChanelPainter* p = w->Painter()) {
                p->Repaint();
            }
            w->LastFrameTick = now;
        }
        if (w->RemNumber > 0) {
            // The subscription is renewed when a remote frame was seen since the last renewal, or
            // when the tick differs from RemFrameTick. RemFrameSeen is cleared either way.
            if (w->RemFrameSeen != 0 || GetTickCount() != w->RemFrameTick) {
                if (ValidRemote(w->RemNumber) && remotes_.Exists(w->RemNumber)) {
                    remotes_.RenewSubscription(w->RemNumber, w->ChNumber, w->CamNumber,
                                               w->NetJpeg != 0,
                                               static_cast<std::int16_t>(w->NetQuality));
                }
                w->RemFrameSeen = 0;
            }
        }
    }
}

// For each present chip that is capturing: clears the arrays up to `size` and asks the library for
// changed entries. Each change becomes one line in the diagnostics window, with a 2000 Hz tone
// when it is visible. Without that window, the comparison runs but nothing is logged.
void MainCycle::compare(bool risc) {
    const int size = risc ? kCompareRiscSize : kCompareRegsSize;
    for (int k = 1; k <= kChipCount; ++k) {
        if (!board_.BoardControlOn() || !handoff_.Chip(k).ChipPresent) {
            continue;
        }
        handoff_.ReadCaptureStatus(k);
        if (!handoff_.Chip(k).Status.CapturingNow) {
            continue;
        }
        std::fill_n(addresses_.begin(), size, 0);
        std::fill_n(old_.begin(), size, 0);
        std::fill_n(new_.begin(), size, 0);
        int n = risc ? board_.CompareRisc(addresses_.data(), old_.data(), new_.data(), k)
                     : board_.CompareRegs(addresses_.data(), old_.data(), new_.data(), k);
        // The library's count is used only as far as its arrays go.
        n = std::clamp(n, 0, size);
        Diagnostics* mes = handoff_.MesForm();
        if (n == 0 || mes == nullptr) {
            continue;
        }
        // One time stamp serves every line of this chip.
        const std::string time = ShortDateTime(LocalNow(base_));
        for (int j = 0; j < n; ++j) {
            const auto sj = static_cast<std::size_t>(j);
            mes->AddRegsLine(risc ? RiscChangeLine(k, addresses_[sj], old_[sj], new_[sj], time)
                                  : RegChangeLine(k, addresses_[sj], old_[sj], new_[sj], time));
        }
        if (mes->Visible) {
            board_.Tone(2000, 50);
        }
    }
}

void MainCycle::CheckDecoderRegs() {
    compare(false);
}

// The RISC program is compared only once per kRiscCheckPeriodMs; the registers are compared every
// tick.
void MainCycle::CheckRiscProgram() {
    const std::uint32_t now = GetTickCount();
    if (now < RiscCheckTick) {
        RiscCheckTick = now;
    }
    if (now - RiscCheckTick <= kRiscCheckPeriodMs) {
        return;
    }
    RiscCheckTick = now;
    compare(true);
}

} // namespace station
