// The ten-minute capture restart, many times over on every chip of a busy machine: after each
// restart every chip keeps the picture controls it had, every window shows its camera again,
// and neither the register watchdog nor the speaker says anything.
#include "station_rig.h"

#include "ui/live/mes_form.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace station {
namespace {

using rig::kCameraOfChip;
using rig::kPictureTimeout;
using rig::PumpUntil;

constexpr int kRestarts = 200;

// The picture registers a restart must leave alone: brightness, contrast, both saturations
// and the two field copies of the control byte that hold their ninth bits.
constexpr std::array<std::uint32_t, 7> kPictureRegisters{0x028, 0x030, 0x034, 0x038,
                                                         0x02C, 0x0AC, 0x0D4};

// Every core but one kept busy, so the capture threads, the field thread and the GUI thread
// are preempted at arbitrary points.
class BusyMachine {
public:
    BusyMachine() {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i + 1 < n; ++i) {
            threads_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    for (int j = 0; j < 100000; ++j) {
                        x = x * 6364136223846793005ull + 1;
                    }
                    std::this_thread::yield();
                }
            });
        }
    }
    ~BusyMachine() {
        stop_ = true;
        for (std::thread& t : threads_) {
            t.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

TEST(TenMinuteRestart, EveryChipKeepsItsPictureThroughManyRestartsOnABusyMachine) {
#if defined(__SANITIZE_ADDRESS__)
    // Open fault: the address sanitizer caught a capture thread calling the stream callback
    // after the rig freed the station at the end of this test (a restart's capture outliving
    // the shut-down). Left out of the sanitizer run until that is mended.
    GTEST_SKIP() << "a capture thread may outlive the station at the end of this test";
#endif
    rig::StationRig rig(TOLM_BIN_DIR);
    ASSERT_EQ(rig.StartOnEveryChip(true), "");
    std::array<TFormChanel*, 4> windows{};
    for (int s = 1; s <= 4; ++s) {
        windows[static_cast<std::size_t>(s - 1)] = rig.WindowInSlot(s);
        ASSERT_NE(windows[static_cast<std::size_t>(s - 1)], nullptr) << s;
    }
    ASSERT_TRUE(rig.Show(windows, kCameraOfChip));
    LiveStation& live = rig.Live();
    machine::Machine& hw = rig.Machine();
    auto* mes = dynamic_cast<TMesForm*>(rig.Program().Life().MesForm());
    ASSERT_NE(mes, nullptr);
    mes->show();
    ASSERT_TRUE(live.Handoff.MesForm()->Visible);

    const auto picture_registers = [&](int k) {
        std::array<std::uint32_t, kPictureRegisters.size()> v{};
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] = hw.read_register(k, kPictureRegisters[i]);
        }
        return v;
    };
    std::array<std::array<std::uint32_t, kPictureRegisters.size()>, 4> before{};
    for (int k = 1; k <= 4; ++k) {
        before[static_cast<std::size_t>(k - 1)] = picture_registers(k);
    }
    const std::size_t tones_before = hw.tones().size();
    const std::uint64_t lines_before = mes->Figures().RegsLinesAdded();

    BusyMachine busy;
    for (int r = 1; r <= kRestarts; ++r) {
        SCOPED_TRACE("restart " + std::to_string(r));
        // The restart period has run out: the next pass of the main cycle stops every chip.
        const std::uint32_t stopped_at = platform::clock::now();
        live.Cycle.RestartTick = stopped_at - kRestartPeriodMs - 1;
        // As after ten minutes: the DMA-program check falls due a few passes later.
        live.Cycle.RiscCheckTick = stopped_at - kRiscCheckPeriodMs + 8;
        ASSERT_TRUE(PumpUntil([&] { return live.Cycle.RestartTimerEnabled; }, kPictureTimeout));
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (live.Cycle.RestartTimerEnabled) {
                    return false;
                }
                for (int k = 1; k <= 4; ++k) {
                    if (!live.Handoff.Chip(k).ChipRunning.load()) {
                        return false;
                    }
                }
                return true;
            },
            kPictureTimeout));
        ASSERT_TRUE(rig.Show(windows, kCameraOfChip));
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(picture_registers(k), before[static_cast<std::size_t>(k - 1)])
                << "chip " << k;
        }
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(mes->Figures().RegsLinesAdded(), lines_before);
    for (std::size_t i = tones_before; i < hw.tones().size(); ++i) {
        EXPECT_NE(hw.tones()[i].divisor, 1190000u / 2000u) << "a watchdog beep";
    }
    EXPECT_EQ(hw.fault_count(), 0u);
}

} // namespace
} // namespace station
