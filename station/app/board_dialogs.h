// The main form's hardware settings commands: capture tuning (`AdjADCMenu`), control-monitor
// modes (`MonControlMenu`), the board I2C map (`AdjHardMenu`) and camera names and priorities
// (`PriorMenu`). Each opens its single-instance dialog through the dialog registry, or does
// nothing while one is open.
#pragma once

#include "base/settings_dialogs.h"
#include "board/station_board.h"
#include "configuration/configuration_state.h"
#include "lifecycle/station_state.h"
#include "live/live_station.h"
#include "ui/board/adj_gain_form.h"
#include "ui/board/adj_hard_form.h"
#include "ui/board/mon_control_form.h"
#include "ui/camera/prior_form.h"

#include <QPointer>

class TMain_Kastrel_Form;

namespace station {

class BoardDialogs {
public:
    BoardDialogs(TMain_Kastrel_Form& form, StationState& state, LiveStation& live,
                 StationBoard& board, ConfigurationState& configuration, DialogRegistry& dialogs);

    void AdjADCMenuClick();
    void MonControlMenuClick();
    void AdjHardMenuClick();
    void PriorMenuClick();

    // The open dialogs, or null.
    TAdjGainForm* AdjGain() const { return adj_gain_; }
    TFormMonControl* MonControl() const { return mon_control_; }
    TAdjHardForm* AdjHard() const { return adj_hard_; }
    TPriorForm* Prior() const { return prior_; }

private:
    StationState& state_;
    LiveStation& live_;
    StationBoard& board_;
    ConfigurationState& configuration_;
    DialogRegistry& dialogs_;
    QPointer<TAdjGainForm> adj_gain_;
    QPointer<TFormMonControl> mon_control_;
    QPointer<TAdjHardForm> adj_hard_;
    QPointer<TPriorForm> prior_;
};

} // namespace station
