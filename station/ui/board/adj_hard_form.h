// The board I2C map dialog `TAdjHardForm`: per external register a group with its address list
// and its board list. The behaviour is the engine's AdjHardModel; the map is saved when the
// dialog goes. A modeless settings dialog on top, centred, without border icons; Escape is
// Cancel.
#pragma once

#include "board/adj_hard_model.h"
#include "ui/common/settings_dialog.h"

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace station {

class TAdjHardForm : public SettingsForm {
public:
    TAdjHardForm(const BaseState& base, SettingsState& settings, BoardControl* control,
                 QWidget* parent = nullptr);
    ~TAdjHardForm() override;

    AdjHardModel& Model() { return model_; }
    QComboBox* List(HrdEntry e) const { return lists_[static_cast<std::size_t>(e)]; }
    void OKBtnClick();
    void CancelBtnClick() override;

protected:
    void FormShow() override;
    void FormDestroy() override;

private:
    const LanguageList& lang_;
    AdjHardModel model_;
    std::array<QGroupBox*, 4> groups_{};
    std::array<QLabel*, kHrdEntryCount> labels_{};
    std::array<QComboBox*, kHrdEntryCount> lists_{};
    QPushButton* ok_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

} // namespace station
