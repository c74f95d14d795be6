// The whole station in this process on the virtual board, with the real driver stack: a fresh
// system root and program folder, the drivers installed into it by the installer tool, the
// process's machine free-running on the real clock, and the station's start-up run on the
// running event loop. The integration test and the pipeline benchmark share it.
#pragma once

#include "temp_dir.h"
#include "ui/live/chanel_form.h"
#include "station_process.h"
#include "station_program.h"

#include "machine/machine.h"

#include <QImage>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace station::rig {

// Runs the event loop until `done` answers true or `timeout` (real time) has passed; answers
// `done()` at the end.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// Runs the event loop for `span` of real time.
void PumpFor(std::chrono::milliseconds span);

// The camera number (1-64) a camera window's picture shows, 0 without a signal, -1 without a
// readable code strip or picture.
int CameraShown(TFormChanel& window);
// The same of a picture of a camera window's video panel.
int CameraInPicture(const QImage& picture);
using test::ShellQuoted;

// Generous: under the sanitizers and on a loaded machine everything runs several times slower.
inline constexpr std::chrono::seconds kStartTimeout{20};
inline constexpr std::chrono::seconds kPictureTimeout{15};
// One camera per chip, none on the same crosspoint input (also what the run command's
// configuration tool stores: slot k shows camera kCameraOfChip[k - 1] of chip k).
inline constexpr std::array<int, 4> kCameraOfChip{3, 7, 10, 16};

class StationRig {
public:
    // `bin_dir`: the program folder of the build (setup-install, the drivers, tolm.lng).
    explicit StationRig(std::filesystem::path bin_dir);
    ~StationRig();
    StationRig(const StationRig&) = delete;
    StationRig& operator=(const StationRig&) = delete;

    // Installs the drivers into the system root (installer tool as a process). Empty on
    // success, else what went wrong.
    std::string InstallDrivers();
    // Stores the run command's configuration into the program folder with the
    // tolm-store-configuration tool (as a process); whether it succeeded.
    bool StoreConfiguration();
    // The machine of machine.ini in the system root, free-running on the real clock.
    void StartMachine();
    // The station's start-up; true once capture runs on every chip of `chips` (1..4).
    bool StartStation(const std::vector<int>& chips, std::chrono::milliseconds timeout);
    // The steps most runs start with: the drivers installed, the run command's configuration
    // stored when `stored`, the machine and the station started. Empty once capture runs on
    // every chip, else what failed.
    std::string StartOnEveryChip(bool stored);
    // A camera window through the main form's "AddChanel" item, showing camera `camera`
    // (1..16) of chip `chip`.
    TFormChanel* AddWindow(int chip, int camera);
    // A window on each chip k showing camera kCameraOfChip[k - 1]; null where none opened.
    std::array<TFormChanel*, 4> AddWindowPerChip();
    // The camera window that holds slot `slot` of the live engine, or null.
    TFormChanel* WindowInSlot(int slot);
    // Runs the event loop until each of `windows` is visible and shows its camera of
    // `cameras` (by index), or kPictureTimeout has passed; whether they do.
    static bool Show(std::span<TFormChanel* const> windows, std::span<const int> cameras);
    // The same for the windows in slots 1, 2, ...: slot k shows `cameras[k - 1]`.
    bool SlotsShow(std::span<const int> cameras);
    // Stops every driver now (the kernel's reset); the services whose unload left something
    // behind.
    std::vector<std::string> UnloadDrivers();
    // Closes the station through its main form (the ordered shut-down).
    void CloseStation();

    StationProgram& Program() { return *program_; }
    LiveStation& Live() { return program_->Live(); }
    machine::Machine& Machine() { return *machine_; }
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path bin_dir_;
    tolm_test::TempDir temp_{"tolm-station"};
    std::filesystem::path root_;
    machine::Machine* machine_ = nullptr;
    std::unique_ptr<StationProgram> program_;
};

} // namespace station::rig
