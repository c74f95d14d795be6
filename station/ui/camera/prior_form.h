// The camera names and priorities dialog `TPriorForm`: the painted list `DG1` of the sixteen
// cameras by priority (number and name; only the name column is selected and edited in
// place), the up and down buttons, OK and Cancel. The behaviour is the engine's PriorModel. A
// modeless settings dialog on top; Escape is Cancel.
#pragma once

#include "camera/prior_model.h"
#include "ui/common/settings_dialog.h"

#include <QAbstractScrollArea>

class QLineEdit;
class QPushButton;

namespace station {

// `DG1`: 2 columns (86 and 253 pixels), a fixed header row and 16 rows of 18 pixels, a
// vertical scroll bar.
class PriorGrid : public QAbstractScrollArea {
public:
    static constexpr int kRows = kCameraCount + 1;
    static constexpr int kRowHeight = 18;
    static constexpr int kColumnWidths[2] = {86, 253};

    PriorGrid(const LanguageList& lang, PriorModel& model, QWidget* parent);

    // The cell under a point of the viewport: (column, row), or (-1, -1).
    std::pair<int, int> CellAt(const QPoint& p) const;
    QRect CellRect(int column, int row) const;
    // Starts the in-place editor on the selected camera's name.
    void EditName();
    // Ends the editor; its text was stored as typed.
    void FinishEdit();
    QLineEdit* Editor() const { return editor_; }
    // Scrolls the selected row into view.
    void ScrollToSelected();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void paint_cell(QPainter& p, int column, int row, const QRect& r) const;
    void update_scroll_range();

    const LanguageList& lang_;
    PriorModel& model_;
    QLineEdit* editor_ = nullptr;
};

class TPriorForm : public SettingsForm {
public:
    TPriorForm(const LanguageList& lang, LiveTables& tables, ChanelSlots& slots,
               QWidget* parent = nullptr);
    ~TPriorForm() override;

    PriorModel& Model() { return model_; }
    PriorGrid* DG1() const { return grid_; }
    QPushButton* PriorUp() const { return up_btn_; }
    QPushButton* PriorDown() const { return down_btn_; }
    void OKBtnClick();
    void CancelBtnClick() override;

protected:
    void FormShow() override;

private:
    const LanguageList& lang_;
    PriorModel model_;
    PriorGrid* grid_ = nullptr;
    QPushButton* up_btn_ = nullptr;
    QPushButton* down_btn_ = nullptr;
    QPushButton* ok_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

} // namespace station
