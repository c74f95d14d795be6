/*
 * Runs the station in-process for the integration tests and checks what its camera windows show.
 * Every wait goes through PumpUntil, which spins a local Qt event loop so the station's timers and
 * start-up keep running. A rig builds a temporary system root and program folder, installs the
 * drivers, starts the machine, and then starts the station, in that order. The machine is handed
 * to the machine registry while the rig keeps a non-owning pointer to it. The destructor takes
 * everything down in reverse order: the station, the drivers, then the machine.
 */
#include "station_rig.h"

#include "station_process.h"

#include "camera_windows_run.h"
#include "base/language.h"
#include "base/program_dir.h"

#include "machine/camera_code.h"
#include "machine/config.h"
#include "platform/clock.h"
#include "platform/nt_kernel.h"
#include "platform/paths.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <stdexcept>

namespace station::rig {

namespace fs = std::filesystem;

// An early true returns without entering the loop. The final done() reports the state when the
// loop ends, so a condition that becomes true as the timeout fires still counts.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // The application's own event loop, as the program runs it, looked at every few
    // milliseconds; no busy polling, so the time this thread spends is the station's.
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    // Whichever comes first ends the loop: the timeout here, or the 5 ms check seeing done() true.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    check.start(5);
    loop.exec();
    return done();
}

void PumpFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

int CameraShown(TFormChanel& window) {
    return CameraInPicture(window.Panel1()->Picture());
}

int CameraInPicture(const QImage& panel) {
    const QImage picture = panel.convertToFormat(QImage::Format_RGB32);
    // Pictures smaller than 192x144 answer -1, the same as a missing picture.
    if (picture.isNull() || picture.width() < 192 || picture.height() < 144) {
        return -1;
    }
    // Format_RGB32 keeps blue, green, red, unused in memory: the 32-bit bitmap layout.
    return machine::read_camera_number(picture.constBits(), picture.width(), picture.height(),
                                       machine::ColorFormat::Rgb32, false,
                                       static_cast<std::size_t>(picture.bytesPerLine()));
}

namespace {

// Each of `windows` is visible and shows its camera of `cameras` now.
bool Showing(std::span<TFormChanel* const> windows, std::span<const int> cameras) {
    // `cameras` is indexed like `windows`, so it must be at least as long. An empty `windows`
    // answers true.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == nullptr || !windows[i]->isVisible() ||
            CameraShown(*windows[i]) != cameras[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// root_ is initialised from temp_, which works because temp_ is declared before root_.
StationRig::StationRig(fs::path bin_dir) : bin_dir_(std::move(bin_dir)), root_(temp_.path()) {
    fs::create_directories(root_ / "sys");
    fs::create_directories(root_ / "program");
    platform::set_system_root(root_ / "sys");
    fs::copy_file(bin_dir_ / "tolm.lng", root_ / "program" / "tolm.lng");
    platform::clock::use_real();
}

StationRig::~StationRig() {
    // The station goes first, while its drivers and machine still exist.
    program_.reset();
    // Every driver stopped, then the machine: nothing of this run stays in the process.
    platform::nt::reset();
    if (machine_ != nullptr) {
        machine_->stop();
    }
    machine::install_machine(nullptr);
}

std::string StationRig::InstallDrivers() {
    return test::InstallDriverStack(bin_dir_, root_ / "sys", root_ / "install.log",
                                    "--manual-clock");
}

bool StationRig::StoreConfiguration() {
    return test::StoreRunConfiguration(bin_dir_, root_ / "program");
}

void StationRig::StartMachine() {
    // The raw pointer is taken before ownership moves to install_machine. It stays valid until
    // install_machine(nullptr) in the destructor.
    auto m = std::make_unique<machine::Machine>(machine::load_config());
    machine_ = m.get();
    machine::install_machine(std::move(m));
    machine_->start();
}

bool StationRig::StartStation(const std::vector<int>& chips, std::chrono::milliseconds timeout) {
    program_ = std::make_unique<StationProgram>();
    // The program folder must be set before Start() reads its files.
    SetProgramDir(program_->State().Base, (root_ / "program").string());
    // Its own listening port, unless the test wrote one.
    if (!std::filesystem::exists(root_ / "program" / "netini.pdt")) {
        test::WriteFreeNetIni(root_ / "program");
    }
    // With an empty `chips` list, a successful Start() returns true at once.
    if (!program_->Start()) {
        return false;
    }
    return PumpUntil(
        [&] {
            for (const int k : chips) {
                if (!Live().Handoff.Chip(k).ChipRunning.load()) {
                    return false;
                }
            }
            return true;
        },
        timeout);
}

std::string StationRig::StartOnEveryChip(bool stored) {
    // The steps run in order and the first failure is returned. The machine is not started if the
    // drivers or the configuration failed.
    if (std::string failure = InstallDrivers(); !failure.empty()) {
        return failure;
    }
    if (stored && !StoreConfiguration()) {
        return "tolm-store-configuration failed";
    }
    StartMachine();
    if (!StartStation({1, 2, 3, 4}, kStartTimeout)) {
        return "capture did not start on every chip";
    }
    return {};
}

TFormChanel* StationRig::AddWindow(int chip, int camera) {
    return OpenCameraWindow(*program_, chip, camera);
}

std::array<TFormChanel*, 4> StationRig::AddWindowPerChip() {
    std::array<TFormChanel*, 4> windows{};
    for (std::size_t k = 0; k < windows.size(); ++k) {
        windows[k] = AddWindow(static_cast<int>(k + 1), kCameraOfChip[k]);
    }
    return windows;
}

TFormChanel* StationRig::WindowInSlot(int slot) {
    for (TFormChanel* w : CameraWindowsOf(program_->Form())) {
        // Both tests must hold: the window's own number and the live slot table pointing back at
        // this window.
        if (w->Window().ChanelNumber == slot && Live().Slots.Used(slot) == &w->Window()) {
            return w;
        }
    }
    return nullptr;
}

bool StationRig::Show(std::span<TFormChanel* const> windows, std::span<const int> cameras) {
    return PumpUntil([&] { return Showing(windows, cameras); }, kPictureTimeout);
}

bool StationRig::SlotsShow(std::span<const int> cameras) {
    // A slot not yet filled gives null, which keeps Showing false until every slot has its window.
    std::vector<TFormChanel*> windows(cameras.size());
    return PumpUntil(
        [&] {
            // Slots fill while the loop runs: looked up each time.
            for (std::size_t i = 0; i < windows.size(); ++i) {
                windows[i] = WindowInSlot(static_cast<int>(i + 1));
            }
            return Showing(windows, cameras);
        },
        kPictureTimeout);
}

std::vector<std::string> StationRig::UnloadDrivers() {
    // Earlier reports are cleared so that only this reset's unloads are judged.
    platform::nt::clear_unload_reports();
    platform::nt::reset();
    std::vector<std::string> unclean;
    for (const platform::nt::UnloadReport& report : platform::nt::unload_reports()) {
        if (!report.clean()) {
            unclean.push_back(report.service);
        }
    }
    return unclean;
}

void StationRig::CloseStation() {
    if (program_) {
        // Does nothing when the station was never started.
        program_->Form().close();
    }
}

} // namespace station::rig
