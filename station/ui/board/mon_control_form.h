// The control-monitor modes dialog `TFormMonControl`: the monitor up-down and the manual and
// detection boxes of the chosen monitor. The behaviour is the engine's MonControlModel. A
// modeless settings dialog on top, centred on the screen; Escape is Cancel.
#pragma once

#include "base/language.h"
#include "board/mon_control_model.h"
#include "ui/common/settings_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace station {

class TFormMonControl : public SettingsForm {
public:
    TFormMonControl(const LanguageList& lang, LiveTables& tables, QWidget* parent = nullptr);
    ~TFormMonControl() override;

    MonControlModel& Model() { return model_; }
    void OKBtnClick();
    void CancelBtnClick() override;

protected:
    void FormShow() override;

private:
    void render();

    const LanguageList& lang_;
    MonControlModel model_;
    QLabel* monitor_label_ = nullptr;
    QSpinBox* monitor_ud_ = nullptr;
    QCheckBox* manual_cb_ = nullptr;
    QCheckBox* find_cb_ = nullptr;
    QPushButton* ok_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

} // namespace station
