/*
 * Draws and drives the camera priority list. PriorGrid paints a fixed header row over scrolled
 * camera rows taken from PriorModel, turns mouse and key input into model row selection, and opens
 * an in-place editor on the name cell whose text goes to the model through SetEditText. TPriorForm
 * lays the grid beside the up, down, OK and Cancel buttons. Each button first ends any open edit,
 * so the model holds the last typed text, then calls the matching model action and either repaints
 * the grid or closes. Row 0 is always the header and never scrolls; the first scrolled row is the
 * scroll value plus one.
 */
#include "prior_form.h"

#include "ui/common/cell_editor.h"
#include "ui/common/ok_cancel_row.h"
#include "ui/common/qt_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace station {
namespace L = prior_lines;
namespace {

// Fixes the grid's height at 12 × 18 = 216 pixels; camera rows beyond the 11 below the header are
// reached by scrolling.
constexpr int kVisibleRows = 12; // the header and 11 cameras

// Both columns side by side: 86 + 253 = 339 pixels. A point at or right of this is outside every
// cell.
int grid_width() {
    return PriorGrid::kColumnWidths[0] + PriorGrid::kColumnWidths[1];
}

// Any column other than 0 starts after column 0, at x = 86.
int column_left(int column) {
    return column == 0 ? 0 : PriorGrid::kColumnWidths[0];
}

} // namespace

PriorGrid::PriorGrid(const LanguageList& lang, PriorModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), lang_(lang), model_(model) {
    setObjectName("DG1");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    setFocusPolicy(Qt::StrongFocus);
    // The scroll bar is always on, so its width can be counted once in the fixed size. Height is
    // 12 rows plus the frame on both sides.
    setFixedSize(grid_width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                 kVisibleRows * kRowHeight + 2 * frameWidth());
    // Sets the range before the first resize event arrives.
    update_scroll_range();
}

void PriorGrid::update_scroll_range() {
    // Rows that fit under the header, at least 1. With the fixed 216-pixel viewport that is 216 /
    // 18 - 1 = 11. The maximum value is the number of camera rows that do not fit: kRows - 1 - 11.
    const int shown = std::max(1, viewport()->height() / kRowHeight - 1);
    verticalScrollBar()->setRange(0, std::max(0, kRows - 1 - shown));
    // The page step holds the visible row count that ScrollToSelected reads back.
    verticalScrollBar()->setPageStep(shown);
}

void PriorGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    update_scroll_range();
}

QRect PriorGrid::CellRect(int column, int row) const {
    // The header sits at y 0 whatever the scroll. Row r sits at (r - value) × 18, so row value + 1
    // lands just under the header at y 18. Rows scrolled above it get y 0 or less and are drawn
    // under the header.
    const int y = row == 0 ? 0 : (row - verticalScrollBar()->value()) * kRowHeight;
    return QRect(column_left(column), y, kColumnWidths[column == 0 ? 0 : 1], kRowHeight);
}

std::pair<int, int> PriorGrid::CellAt(const QPoint& pos) const {
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= grid_width()) {
        return {-1, -1};
    }
    // Column choice is by x alone, split at x = 86.
    const int column = pos.x() >= column_left(1) ? 1 : 0;
    const int line = pos.y() / kRowHeight;
    const int row = line == 0 ? 0 : line + verticalScrollBar()->value();
    if (row >= kRows) {
        return {-1, -1};
    }
    return {column, row};
}

void PriorGrid::paint_cell(QPainter& p, int column, int row, const QRect& r) const {
    // Shrinking by one pixel keeps the drawRect border, which covers width + 1 pixels, inside r.
    const QRect inner = r.adjusted(0, 0, -1, -1);
    const QRect text_rect = r.adjusted(4, 1, -2, 0);
    const QPalette& pal = palette();
    QString text;
    if (row == 0) {
        p.fillRect(inner, pal.color(QPalette::Button));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        text = LangText(lang_, column == 0 ? L::kNumber : L::kName);
    } else {
        const int camera = model_.CameraAt(row);
        // Camera 0 marks an empty row: it gets no text and is never highlighted.
        const bool selected = camera != 0 && camera == model_.Selected();
        p.fillRect(inner, selected      ? QColor(0, 255, 0)
                          : column == 0 ? pal.color(QPalette::Button)
                                        : pal.color(QPalette::Base));
        if (camera != 0) {
            text = column == 0 ? QString::number(camera) : QtText(model_.Name(camera));
        }
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
    p.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop, text);
    // Header cells set a bold font on the shared painter, so the widget font is restored for the
    // next cell.
    p.setFont(font());
}

void PriorGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    const int first = verticalScrollBar()->value() + 1;
    const int shown = viewport()->height() / kRowHeight;
    // Camera rows are drawn first and the header last, so the header is always on top.
    for (int row = first; row < kRows && row < first + shown; ++row) {
        for (int c = 0; c < 2; ++c) {
            paint_cell(p, c, row, CellRect(c, row));
        }
    }
    for (int c = 0; c < 2; ++c) {
        paint_cell(p, c, 0, CellRect(c, 0));
    }
}

void PriorGrid::ScrollToSelected() {
    const int row = model_.RowOf(model_.Selected());
    const int value = verticalScrollBar()->value();
    const int shown = verticalScrollBar()->pageStep();
    // A row above the first visible one (value + 1) becomes the first. Row 0 (nothing selected)
    // never scrolls.
    if (row >= 1 && row - 1 < value) {
        verticalScrollBar()->setValue(row - 1);
    } else if (row > value + shown) {
        verticalScrollBar()->setValue(row - shown);
    }
    viewport()->update();
}

void PriorGrid::EditName() {
    // Ends any earlier editor first, so at most one is open.
    FinishEdit();
    const int row = model_.RowOf(model_.Selected());
    if (row == 0) {
        return;
    }
    // The name is stored as it is typed.
    editor_ = OpenCellEditor(
        viewport(), "NameEditor", CellRect(1, row), QtText(model_.EditText()),
        [this](const QString& text) { model_.SetEditText(StationText(text)); },
        [this] { FinishEdit(); });
}

void PriorGrid::FinishEdit() {
    // With no editor open, nothing else is done: focus and repaint happen only after an edit.
    if (!CloseCellEditor(editor_)) {
        return;
    }
    // Focus comes back to the grid, so its key handling resumes once the editor is gone.
    setFocus();
    viewport()->update();
}

void PriorGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    // The edit ends before the selection moves.
    FinishEdit();
    const auto [column, row] = CellAt(e->position().toPoint());
    // Only the name column is selected.
    if (column == 1 && row >= 1) {
        model_.SelectRow(row);
    }
    viewport()->update();
}

void PriorGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const auto [column, row] = CellAt(e->position().toPoint());
    // The editor opens only when SelectRow reports that the row was selected.
    if (column == 1 && row >= 1 && model_.SelectRow(row)) {
        EditName();
    }
}

void PriorGrid::keyPressEvent(QKeyEvent* e) {
    const int row = model_.RowOf(model_.Selected());
    switch (e->key()) {
    case Qt::Key_Up:
        // SelectRow receives the neighbouring row even at the ends; it decides what happens out of
        // range.
        model_.SelectRow(row - 1);
        ScrollToSelected();
        return;
    case Qt::Key_Down:
        model_.SelectRow(row + 1);
        ScrollToSelected();
        return;
    case Qt::Key_F2:
        EditName();
        return;
    default:
        break;
    }
    // Typing starts editing the name with the typed text.
    if (TypesText(*e) && row != 0) {
        // The row is scrolled into view before the editor opens on its cell rect.
        ScrollToSelected();
        EditWithTypedKey(*e, editor_, [this] { EditName(); });
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

TPriorForm::TPriorForm(const LanguageList& lang, LiveTables& tables, ChanelSlots& slots,
                       QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowStaysOnTopHint),
      lang_(lang), model_(tables, slots) {
    setObjectName("PriorForm");
    auto* row = new QHBoxLayout(this);
    grid_ = new PriorGrid(lang, model_, this);
    row->addWidget(grid_);
    auto* side = new QVBoxLayout;
    up_btn_ = new QPushButton(this);
    up_btn_->setObjectName("PriorUp");
    up_btn_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    down_btn_ = new QPushButton(this);
    down_btn_->setObjectName("PriorDown");
    down_btn_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ok_btn_ = new QPushButton("OK", this);
    ok_btn_->setObjectName("OKBtn");
    ok_btn_->setDefault(true);
    cancel_btn_ = new QPushButton(QString::fromUtf8(kCancelCaption), this);
    cancel_btn_->setObjectName("CancelBtn");
    side->addWidget(up_btn_);
    side->addWidget(down_btn_);
    side->addStretch();
    side->addWidget(ok_btn_);
    side->addWidget(cancel_btn_);
    row->addLayout(side);
    // The dialog takes the layout's size and is not resizable, so it follows the texts set in
    // FormShow.
    row->setSizeConstraint(QLayout::SetFixedSize);

    connect(up_btn_, &QPushButton::clicked, this, [this] {
        grid_->FinishEdit();
        model_.PriorUpClick();
        grid_->viewport()->update();
    });
    connect(down_btn_, &QPushButton::clicked, this, [this] {
        grid_->FinishEdit();
        model_.PriorDownClick();
        grid_->viewport()->update();
    });
    connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel_btn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

TPriorForm::~TPriorForm() {
    // Runs SettingsForm's destroy actions on any way the form is deleted.
    RunDestroyActions();
}

void TPriorForm::FormShow() {
    // Texts are looked up from the language list at each show, not in the constructor.
    setWindowTitle(LangText(lang_, L::kTitle));
    up_btn_->setToolTip(LangText(lang_, L::kUpHint));
    down_btn_->setToolTip(LangText(lang_, L::kDownHint));
    model_.FormShow();
    // The texts came now: the size follows them.
    layout()->activate();
    ok_btn_->setFocus();
}

void TPriorForm::OKBtnClick() {
    // The open edit ends before OK or Cancel reaches the model, so a name still being typed is
    // part of what the model receives.
    grid_->FinishEdit();
    model_.OKBtnClick();
    close();
}

void TPriorForm::CancelBtnClick() {
    grid_->FinishEdit();
    model_.CancelBtnClick();
    close();
}

} // namespace station
