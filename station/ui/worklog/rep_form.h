// The work-log settings dialog `TRepForm`: the log switch `C1`, the days edit `Edit1`, the
// category boxes `C2`..`C6`, OK and Cancel. The behaviour is the engine's RepModel; this form
// forwards clicks and the days text. A modeless dialog that stays on top; the close box and
// Escape are Cancel.
#pragma once

#include "base/rep_model.h"
#include "ui/common/settings_dialog.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace station {

class TRepForm : public SettingsForm {
public:
    explicit TRepForm(BaseState& base, QWidget* parent = nullptr);
    ~TRepForm() override;

    RepModel& Model() { return model_; }
    // C1 .. C6.
    QCheckBox* C(int n) const { return boxes_[static_cast<std::size_t>(n - 1)]; }
    QLineEdit* Edit1() const { return edit1_; }
    QPushButton* OKBtn() const { return ok_btn_; }
    QPushButton* CancelBtn() const { return cancel_btn_; }

    void OKBtnClick();
    void CancelBtnClick() override;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void FormDestroy() override { model_.FormDestroy(); }

private:
    void days_changed(const QString& text);

    RepModel model_;
    std::array<QCheckBox*, RepModel::kBoxes> boxes_{};
    QLineEdit* edit1_ = nullptr;
    QPushButton* ok_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    bool ended_ = false;
};

} // namespace station
