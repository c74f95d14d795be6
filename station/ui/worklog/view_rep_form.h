// The work-log viewer `TViewRepForm`: the sorted day list `LB1`, the day shown `Label1`, the
// category boxes `C2`..`C6` (unticked at opening) and the read-only text `RE1`. The behaviour is
// the engine's ViewRepModel; this form shows it. A modeless dialog that stays on top.
#pragma once

#include "base/view_rep_model.h"
#include "ui/common/settings_dialog.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace station {

class TViewRepForm : public SettingsForm {
public:
    explicit TViewRepForm(const BaseState& base, QWidget* parent = nullptr);
    ~TViewRepForm() override;

    ViewRepModel& Model() { return model_; }
    QListWidget* LB1() const { return lb1_; }
    QLabel* Label1() const { return label1_; }
    // C2 .. C6.
    QCheckBox* C(int category) const {
        return boxes_[static_cast<std::size_t>(category - ViewRepModel::kFirstCategory)];
    }
    QPlainTextEdit* RE1() const { return re1_; }

protected:
    void FormShow() override;
    // The close box: FormClose, then the form goes.
    void closeEvent(QCloseEvent* e) override;

private:
    void show_day();

    ViewRepModel model_;
    QListWidget* lb1_ = nullptr;
    QLabel* label1_ = nullptr;
    std::array<QCheckBox*, ViewRepModel::kLastCategory - ViewRepModel::kFirstCategory + 1> boxes_{};
    QPlainTextEdit* re1_ = nullptr;
    bool closed_ = false;
};

} // namespace station
