/*
 * Connects the recording viewer's ViewModel to the rest of the station. The constructor turns the
 * ports into a ViewHost of references and callbacks, then registers the model's positions with the
 * archive and its port with the network. The destructor removes both registrations. MakeForm
 * builds the TViewForm over the model, and the menu handlers print, export or tune playback of the
 * model's current image.
 */
#include "station_viewer.h"

#include "station_network.h"

#include "archive/picture_export.h"
#include "ui/viewer/adj_play_form.h"
#include "viewer/view_time.h"

namespace station {

static_assert(kConfCameras == kCameraCount && kConfStations == kRemoteStationCount + 1);

StationViewer::StationViewer(Ports ports) : ports_(std::move(ports)) {
    // The lambdas capture the addresses of the referenced objects, not this, so they do not depend
    // on where this viewer object lives.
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
        [notice](const std::string& heading, const std::string& message,
                 std::function<void()> work) {
            notice->ShowNoticeThen(heading, message, std::move(work));
        },
        [notice] { notice->Free(); }, ports_.AfterClear,
        [dialogs] { dialogs->Free(SettingsDialog::AdjPlay); }});
    // From here on, the archive and the links reach into model_, so the destructor must clear both
    // before model_ is destroyed.
    ports_.Archive.Fixed.viewer = &model_->Positions;
    ports_.Network.SetViewer(&model_->Port());
}

StationViewer::~StationViewer() {
    ports_.Network.SetViewer(nullptr);
    ports_.Archive.Fixed.viewer = nullptr;
    // The destructor body runs before the members are destroyed, so the form, built over *model_,
    // goes while the model still exists. If the form was already deleted, the QPointer is null and
    // the delete does nothing.
    delete form_.data();
}

TViewForm* StationViewer::MakeForm() {
    ViewMenuHooks hooks{[this] { PrintMenuClick(); }, [this] { AdjPrintMenuClick(); },
                        [this] { SaveBMPMenuClick(); }, [this] { SaveJPGMenuClick(); },
                        [this] { AdjPlayMenuClick(); }};
    // The first export of each kind in a run opens in the program folder.
    archive::StartExportFolders(folders_, ports_.State.Base.ProgramDir);
    form_ = new TViewForm(*model_, std::move(hooks));
    return form_;
}

namespace {
// The zoom and pan that decide which part of the image is visible; printing and both exports use
// them.
archive::PictureView ViewOf(const ViewModel& m) {
    return archive::PictureView{m.ZoomFactor, m.PanX, m.PanY};
}
} // namespace

void StationViewer::PrintMenuClick() {
    archive::PrintVisiblePart(printer_, model_->Image, ViewOf(*model_),
                              DateTimeText(model_->CurTime));
}

void StationViewer::AdjPrintMenuClick() {
    // Only opens the printer setup, with no owner window; the choice stays in printer_ for later
    // prints.
    printer_.Setup(nullptr);
}

void StationViewer::SaveBMPMenuClick() {
    // BMP and JPEG exports differ only in their kind; folders_ carries the folders chosen for the
    // run.
    archive::ExportVisiblePart(nullptr, archive::ExportKind::Bmp, model_->Image, ViewOf(*model_),
                               folders_, ports_.State.Base.ProgramDir,
                               ports_.Configuration.JpegQuality);
}

void StationViewer::SaveJPGMenuClick() {
    archive::ExportVisiblePart(nullptr, archive::ExportKind::Jpeg, model_->Image, ViewOf(*model_),
                               folders_, ports_.State.Base.ProgramDir,
                               ports_.Configuration.JpegQuality);
}

void StationViewer::AdjPlayMenuClick() {
    OpenAdjPlayForm(ports_.Dialogs, ports_.State.Base, ports_.Configuration.PlayInterval,
                    ports_.Configuration.JpegQuality, [this](std::int32_t ms) {
                        // The new interval reaches the model's play timers at once; the form is
                        // synced only if it still exists.
                        model_->SetPlayTimersInterval(ms);
                        if (form_) {
                            form_->Sync();
                        }
                    });
}

} // namespace station
