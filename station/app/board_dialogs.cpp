/*
 * Connects the main form's four hardware settings items to handlers. Each handler asks
 * OpenSettingsDialog for its dialog with a factory lambda and keeps any dialog it gets in a
 * QPointer. Because of the QPointer, the accessors return null once that dialog is destroyed.
 */
#include "board_dialogs.h"

#include "ui/main/main_form.h"

namespace station {

BoardDialogs::BoardDialogs(TMain_Kastrel_Form& form, StationState& state, LiveStation& live,
                           StationBoard& board, ConfigurationState& configuration,
                           DialogRegistry& dialogs)
    : state_(state), live_(live), board_(board), configuration_(configuration), dialogs_(dialogs) {
    // The lambdas capture this, so the object must outlive the form's connected items.
    form.ConnectItem("AdjADCMenu", [this] { AdjADCMenuClick(); });
    form.ConnectItem("MonControlMenu", [this] { MonControlMenuClick(); });
    form.ConnectItem("AdjHardMenu", [this] { AdjHardMenuClick(); });
    form.ConnectItem("PriorMenu", [this] { PriorMenuClick(); });
}

void BoardDialogs::AdjADCMenuClick() {
    AdjGainModel::Ports ports{state_.Base, live_.Tables, configuration_.PciFix, board_.Bridge,
                              board_.Library};
    if (auto* d = OpenSettingsDialog<TAdjGainForm>(dialogs_, SettingsDialog::AdjGain,
                                                   [&] { return new TAdjGainForm(ports); })) {
        // A null result leaves the pointer kept from an earlier open untouched.
        adj_gain_ = d;
    }
}

void BoardDialogs::MonControlMenuClick() {
    if (auto* d = OpenSettingsDialog<TFormMonControl>(dialogs_, SettingsDialog::MonControl, [&] {
            return new TFormMonControl(state_.Base.LangList, live_.Tables);
        })) {
        mon_control_ = d;
    }
}

void BoardDialogs::AdjHardMenuClick() {
    if (auto* d = OpenSettingsDialog<TAdjHardForm>(dialogs_, SettingsDialog::AdjHard, [&] {
            return new TAdjHardForm(state_.Base, state_.Settings, &board_.Control);
        })) {
        adj_hard_ = d;
    }
}

void BoardDialogs::PriorMenuClick() {
    if (auto* d = OpenSettingsDialog<TPriorForm>(dialogs_, SettingsDialog::Prior, [&] {
            return new TPriorForm(state_.Base.LangList, live_.Tables, live_.Slots);
        })) {
        prior_ = d;
    }
}

} // namespace station
