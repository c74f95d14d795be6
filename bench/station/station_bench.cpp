// The station's cost in its running pipeline: four chips at full rate, sixteen camera windows
// (four cameras stepped on each chip), the real driver stack on the virtual board, at the
// capture driver's default format and at 768 x 576 YUY2. Reports the station's CPU time per
// delivered frame (the GUI thread, where the station runs the hand-off, the main cycle and the
// windows), its share of one core, and a memcpy of one frame's bytes as the reference; the whole
// process's figures (drivers and simulated board included) beside them; and the targets.
#include "station_rig.h"

#include "ui/live/mes_form.h"

#include "win32/errors.h"
#include "win32/registry.h"
#include "win32_owners/reg_key.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <cstdint>
#include <ctime>
#include <vector>

namespace {

using namespace std::chrono_literals;
using station::rig::PumpFor;

double cpu_seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double frames_delivered(station::Diagnostics& mes) {
    double n = 0;
    for (int k = 1; k <= 4; ++k) {
        for (int c = 1; c <= 16; ++c) {
            n += static_cast<double>(mes.PeriodOf(k, c).Count);
        }
    }
    return n;
}

// Seconds for one memcpy of `bytes`, averaged over many.
double memcpy_seconds(std::size_t bytes) {
    std::vector<unsigned char> from(bytes, 0x5A), to(bytes);
    constexpr int kRuns = 2000;
    const double start = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < kRuns; ++i) {
        from[static_cast<std::size_t>(i) % bytes] = static_cast<unsigned char>(i);
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return (cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - start) / kRuns;
}

// The capture formats the benchmark runs at.
enum class Format { Default, Yuy2Full };

constexpr const char* kFormatNames[] = {"default_format", "768x576_yuy2"};

// Stores a capture format in the capture driver's per-user settings of every device index, as
// its format dialog would; the driver reads them when a channel opens.
bool store_capture_format(DWORD code, DWORD width, DWORD height) {
    for (int i = 0; i < 10; ++i) {
        const std::string path =
            "Software\\Microsoft\\Multimedia\\Video Capture\\Tarvo\\Driver" + std::to_string(i);
        win32_owners::RegKey key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, key.out(), nullptr) != ERROR_SUCCESS) {
            return false;
        }
        for (const auto& [name, value] :
             {std::pair{"Format", code}, std::pair{"Width", width}, std::pair{"Height", height}}) {
            if (RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                               sizeof value) != ERROR_SUCCESS) {
                return false;
            }
        }
    }
    return true;
}

// Frames a second four chips deliver: one frame each 40 ms per chip, in every format.
constexpr double kFullRate = 4 * 25.0;

void BM_StationPipeline(benchmark::State& state) {
    station::rig::StationRig rig{TOLM_BIN_DIR};
    if (const std::string failure = rig.InstallDrivers(); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const auto format_run = static_cast<Format>(state.range(2));
    if (format_run == Format::Yuy2Full && !store_capture_format(4, 768, 576)) {
        state.SkipWithError("the capture format could not be stored");
        return;
    }
    rig.StartMachine();
    if (!rig.StartStation({1, 2, 3, 4}, 20s)) {
        state.SkipWithError("capture did not start on every chip");
        return;
    }
    for (int k = 1; k <= 4; ++k) {
        for (int c = 4 * k - 3; c <= 4 * k; ++c) {
            if (rig.AddWindow(k, c) == nullptr) {
                state.SkipWithError("no camera window");
                return;
            }
        }
    }
    auto* mes = dynamic_cast<station::TMesForm*>(rig.Program().Life().MesForm());
    if (mes == nullptr) {
        state.SkipWithError("no diagnostics window");
        return;
    }
    // The I2C pacing of board control (the ini file's "Delay", 1 ms by default) is a busy
    // wait on the GUI thread before every transaction; the second run goes without it.
    rig.Program().Life().Startup().Board.Settings.Delay = static_cast<std::int32_t>(state.range(1));
    PumpFor(1500ms); // windows shown, every camera delivering
    const station::FrameFormat format = rig.Live().Handoff.Chip(1).Format;
    const std::size_t frame_bytes = static_cast<std::size_t>(format.Width) *
                                    static_cast<std::size_t>(format.Height) *
                                    static_cast<std::size_t>(format.BitCount) / 8;

    double station_cpu = 0, process_cpu = 0, wall = 0, frames = 0;
    for (auto _ : state) {
        const double f0 = frames_delivered(mes->Figures());
        const double t0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
        const double p0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto w0 = std::chrono::steady_clock::now();
        PumpFor(std::chrono::milliseconds(state.range(0)));
        station_cpu += cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        process_cpu += cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        frames += frames_delivered(mes->Figures()) - f0;
    }
    rig.CloseStation();
    if (frames <= 0 || frame_bytes == 0) {
        state.SkipWithError("no frames delivered");
        return;
    }
    const double copy = memcpy_seconds(frame_bytes);
    state.counters["frames_per_s"] = frames / wall;
    state.counters["station_us_per_frame"] = 1e6 * station_cpu / frames;
    state.counters["station_core_share"] = station_cpu / wall;
    state.counters["vs_memcpy"] = station_cpu / frames / copy;
    state.counters["process_us_per_frame"] = 1e6 * process_cpu / frames;
    state.counters["process_core_share"] = process_cpu / wall;
    std::printf("\nstation pipeline: %d x %d, %d bits per pixel, 4 chips, 16 windows, I2C "
                "pacing %d ms\n",
                format.Width, format.Height, format.BitCount, static_cast<int>(state.range(1)));
    std::printf("  full rate of four chips  %.0f frames per second\n", kFullRate);
    std::printf("  frames delivered       %.1f per second (%.0f in %.1f s)\n", frames / wall,
                frames, wall);
    std::printf("  station CPU per frame  %.1f us (%.1fx a memcpy of the frame's %zu bytes, "
                "%.2f us)\n",
                1e6 * station_cpu / frames, station_cpu / frames / copy, frame_bytes, 1e6 * copy);
    std::printf("  station share of a core at full rate  %.1f %%\n", 100 * station_cpu / wall);
    std::printf("  whole process (drivers, simulated board): %.1f us per frame, %.1f %% of a "
                "core\n",
                1e6 * process_cpu / frames, 100 * process_cpu / wall);
    if (state.range(1) == 1) { // the targets hold at the default pacing
        const char* name = kFormatNames[static_cast<int>(format_run)];
        const double station_limit = format_run == Format::Default ? 10 : 25;
        std::printf("target: station_core_share_pct_%s %.1f (at most %.0f)\n", name,
                    100 * station_cpu / wall, station_limit);
        if (format_run == Format::Default) {
            std::printf("target: process_core_share_pct_%s %.1f (at most 40)\n", name,
                        100 * process_cpu / wall);
        }
        // A few frames of the measured span fall to camera switches and start-up skips.
        std::printf("target: frames_per_s_%s %.1f (at least %.1f)\n", name, frames / wall,
                    0.95 * kFullRate);
    }
    std::printf("\n");
}
BENCHMARK(BM_StationPipeline)
    ->Args({4000, 1, static_cast<int>(Format::Default)})
    ->Args({4000, 1, static_cast<int>(Format::Yuy2Full)})
    ->Args({4000, 0, static_cast<int>(Format::Default)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
