// The capture tuning dialog `TAdjGainForm`: board and input up-downs, the level track bar with
// its automatic box, the notch box, the settle-time track bar and the PCI box. The behaviour is
// the engine's AdjGainModel; this form shows its controls and forwards input. A modeless
// settings dialog without border icons; Escape is Cancel.
#pragma once

#include "board/adj_gain_model.h"
#include "ui/common/settings_dialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace station {

class TAdjGainForm : public SettingsForm {
public:
    explicit TAdjGainForm(AdjGainModel::Ports ports, QWidget* parent = nullptr);
    ~TAdjGainForm() override;

    AdjGainModel& Model() { return model_; }
    QTimer* Timer1() const { return timer_; }
    void OKBtnClick();
    void CancelBtnClick() override;

protected:
    void FormShow() override;
    void FormDestroy() override;

private:
    // The controls from the model, with their signals blocked.
    void render();

    AdjGainModel model_;
    QGroupBox* groups_[7] = {};
    QGroupBox* pci_gb_ = nullptr;
    QSpinBox* board_ud_ = nullptr;
    QSpinBox* input_ud_ = nullptr;
    QSlider* level_tb_ = nullptr;
    QLabel* level_label_ = nullptr;
    QCheckBox* auto_cb_ = nullptr;
    QCheckBox* notch_cb_ = nullptr;
    QSlider* delay_tb_ = nullptr;
    QLabel* delay_label_ = nullptr;
    QCheckBox* pci_cb_ = nullptr;
    QPushButton* ok_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace station
