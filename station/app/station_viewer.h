// The recording viewer in the program: its engine over the station's archive, filters, play
// interval, camera names, links, speaker, rights and notice window; the form the life cycle
// creates at start; the file and settings menus' commands. The viewer's positions are the
// archive's viewer positions and its answers come from the links.
#pragma once

#include "archive/picture_export.h"
#include "archive/print_bitmap.h"
#include "base/settings_dialogs.h"
#include "camera/station_archive.h"
#include "configuration/configuration_state.h"
#include "lifecycle/station_state.h"
#include "live/live_station.h"
#include "ui/common/info_form.h"
#include "ui/viewer/view_form.h"
#include "viewer/view_model.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace station {

class StationNetwork;
class StationLifecycle;

class StationViewer {
public:
    struct Ports {
        StationState& State;
        ConfigurationState& Configuration;
        LiveStation& Live;
        StationArchive& Archive;
        StationNetwork& Network;
        InfoNotice& Notice;
        DialogRegistry& Dialogs;
        std::function<bool(int)> QuerryStatus;
        // SpeakerOn(frequency), `ms` later SpeakerOff.
        std::function<void(std::uint32_t, std::uint32_t)> Tone;
        // After the archive was cleared.
        std::function<void()> AfterClear;
    };
    explicit StationViewer(Ports ports);
    // Detaches the viewer from the archive and the links.
    ~StationViewer();
    StationViewer(const StationViewer&) = delete;
    StationViewer& operator=(const StationViewer&) = delete;

    ViewModel& Model() { return *model_; }
    // The form, made once by the life cycle at start.
    TViewForm* MakeForm();
    TViewForm* Form() const { return form_; }

    // The file and settings menus.
    void PrintMenuClick();
    void AdjPrintMenuClick();
    void SaveBMPMenuClick();
    void SaveJPGMenuClick();
    void AdjPlayMenuClick();

private:
    Ports ports_;
    std::unique_ptr<ViewModel> model_;
    QPointer<TViewForm> form_;
    // The export folders and the printer chosen, for the run.
    archive::ExportFolders folders_;
    archive::PrinterChoice printer_;
};

} // namespace station
