#include "station_viewer.h"

#include "station_network.h"

namespace station {

static_assert(kConfCameras == kCameraCount && kConfStations == kRemoteStationCount + 1);

StationViewer::StationViewer(Ports ports) : ports_(std::move(ports)) {
    ConfigurationState& conf = ports_.Configuration;
    StationNetwork* network = &ports_.Network;
    DialogRegistry* dialogs = &ports_.Dialogs;
    InfoNotice* notice = &ports_.Notice;
    StationArchive* archive = &ports_.Archive;
    model_ = std::make_unique<ViewModel>(ViewHost{
        ports_.State.Base.LangList, [archive] { return archive->Context(); }, conf.RequestFiltr,
        conf.AlarmFiltr, conf.SystemFiltr, conf.PlayInterval, ports_.Live.Tables.CamNames,
        [network](int n) { return network->Links().Get(n); }, ports_.Tone, ports_.QuerryStatus,
        [notice](const std::string& heading, const std::string& message) {
            notice->ShowNotice(heading, message);
        },
        [notice] { notice->Free(); }, ports_.AfterClear,
        [dialogs] { dialogs->Free(SettingsDialog::AdjPlay); }});
    ports_.Archive.Fixed.viewer = &model_->Positions;
    ports_.Network.SetViewer(&model_->Port());
}

StationViewer::~StationViewer() {
    ports_.Network.SetViewer(nullptr);
    ports_.Archive.Fixed.viewer = nullptr;
    delete form_.data();
}

TViewForm* StationViewer::MakeForm() {
    ViewMenuHooks hooks{[this] { PrintMenuClick(); }, [this] { AdjPrintMenuClick(); },
                        [this] { SaveBMPMenuClick(); }, [this] { SaveJPGMenuClick(); },
                        [this] { AdjPlayMenuClick(); }};
    form_ = new TViewForm(*model_, std::move(hooks));
    return form_;
}

// Printing, export and the playback settings come with the printing and export part of the
// station; until then these commands do nothing.
void StationViewer::PrintMenuClick() {}
void StationViewer::AdjPrintMenuClick() {}
void StationViewer::SaveBMPMenuClick() {}
void StationViewer::SaveJPGMenuClick() {}
void StationViewer::AdjPlayMenuClick() {}

} // namespace station
