// The disk write mode dialog `TFormDiskWriteMode`: the write mode buttons, the disk cache box,
// the painted grid `DG1` of the ten archive directories and their minimum free shares, OK and
// Cancel. The behaviour is the engine's DiskWriteModeModel; this form paints and forwards input.
// A modeless dialog that stays on top, without a close box; Escape is Cancel.
#pragma once

#include "camera/disk_write_mode_model.h"
#include "ui/common/settings_dialog.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace station {

// `DG1`: 3 columns (25, 283, 134 px), the header row and the ten directories. The directory
// and share cells are edited in place (double click, F2, Enter, or typing).
class DiskWriteGrid : public QWidget {
public:
    static constexpr int kRowHeight = 20;

    DiskWriteGrid(DiskWriteModeModel& model, QWidget* parent);

    QRect CellRect(int column, int row) const;
    std::pair<int, int> CellAt(const QPoint& p) const;
    std::pair<int, int> Selected() const { return selected_; }
    void Select(int column, int row);
    // Starts editing the selected cell.
    void Edit();
    QLineEdit* Editor() const { return editor_; }
    void FinishEdit();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    DiskWriteModeModel& model_;
    std::pair<int, int> selected_{1, 1};
    QLineEdit* editor_ = nullptr;
    std::pair<int, int> editing_{-1, -1};
};

class TFormDiskWriteMode : public SettingsForm {
public:
    // `ports` serve the taking over after the question (the station outlives the dialog).
    TFormDiskWriteMode(const BaseState& base, const SettingsState& settings,
                       DiskWriteModePorts ports, QWidget* parent = nullptr);
    ~TFormDiskWriteMode() override;

    DiskWriteModeModel& Model() { return model_; }
    QRadioButton* RadioButton1() const { return radio1_; }
    QRadioButton* RadioButton2() const { return radio2_; }
    QCheckBox* CasheCB() const { return cashe_cb_; }
    DiskWriteGrid* DG1() const { return grid_; }
    QPushButton* OKBtn() const { return ok_btn_; }
    QPushButton* CancelBtn() const { return cancel_btn_; }

    // OK: when something changed, the question; on its OK the archive is erased under the
    // notice and the edits taken over. The question lets timers run: the edits are copied before
    // it, and nothing more is done when the dialog was freed meanwhile.
    void OKBtnClick();
    void CancelBtnClick() override;

protected:
    void FormShow() override;
    void FormDestroy() override {
        freed_ = true;
        model_.FormDestroy();
    }

private:
    DiskWriteModeModel model_;
    DiskWriteModePorts ports_;
    QRadioButton* radio1_ = nullptr;
    QRadioButton* radio2_ = nullptr;
    QCheckBox* cashe_cb_ = nullptr;
    DiskWriteGrid* grid_ = nullptr;
    QPushButton* ok_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
    bool asking_ = false;
    // Freed from outside: its deletion may still be pending.
    bool freed_ = false;
};

} // namespace station
