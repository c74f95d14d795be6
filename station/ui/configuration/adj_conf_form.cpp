/*
 * Runs the configurations dialog. AdjConfGrid paints the model's table in a scroll area with the
 * header row fixed at the top, tracks the selection, and edits the name column in place through
 * the cell editor, storing the text as it is typed. Mouse presses and releases go to the model; a
 * release that asks for more goes through Released to TAdjConf::Carry. TAdjConf lays out the grid,
 * a timed-load group kept hidden until the model asks for it, and OK/Cancel, and translates
 * between those controls and the model's TimeLoad.
 */
#include "adj_conf_form.h"

#include "base/language.h"
#include "base/language_lines.h"
#include "base/message_boxes.h"
#include "ui/common/cell_editor.h"
#include "ui/common/ok_cancel_row.h"
#include "ui/common/qt_text.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <tuple>

namespace station {
namespace {

constexpr int kRowHeight = AdjConfModel::kRowHeight;
// Sets the grid's fixed height: 16 lines of kRowHeight.
constexpr int kVisibleRows = 16; // the header and 15 configurations

// The table's total width; column_left(c) is the sum of the widths before c, for example w0 + w1
// for column 2.
int grid_width() {
    int w = 0;
    for (const int c : AdjConfModel::kColumnWidths) {
        w += c;
    }
    return w;
}

int column_left(int column) {
    int x = 0;
    for (int c = 0; c < column; ++c) {
        x += AdjConfModel::kColumnWidths[static_cast<std::size_t>(c)];
    }
    return x;
}

// A filled circle in the cell.
void circle(QPainter& p, const QRect& r, const QColor& colour) {
    // Leaves a 3 px margin above and below: a row 18 px high gives a 12 px circle.
    const int d = r.height() - 6;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRect(r.center().x() - d / 2, r.top() + 3, d, d));
}

} // namespace

AdjConfGrid::AdjConfGrid(AdjConfModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    setObjectName("DG1");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    setFocusPolicy(Qt::StrongFocus);
    // frameWidth is counted on both sides, and the scroll bar is always on, so its width is always
    // added.
    setFixedSize(grid_width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                 kVisibleRows * kRowHeight + 2 * frameWidth());
    update_scroll_range();
}

void AdjConfGrid::update_scroll_range() {
    // `shown` counts the data rows that fit under the header, at least 1. A value v puts data row
    // v + 1 first. If kRows were 40 and 15 rows fit, the range would be 0..24, ending on row 39.
    const int shown = std::max(1, viewport()->height() / kRowHeight - 1);
    verticalScrollBar()->setRange(0, std::max(0, AdjConfModel::kRows - 1 - shown));
    verticalScrollBar()->setPageStep(shown);
}

void AdjConfGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    update_scroll_range();
}

QRect AdjConfGrid::CellRect(int column, int row) const {
    // Row 0 is pinned at y = 0. A data row sits at (row - value) rows down, so at value 0 row 1
    // lies at kRowHeight, and rows scrolled past get y of 0 or less.
    const int y = row == 0 ? 0 : (row - verticalScrollBar()->value()) * kRowHeight;
    return QRect(column_left(column), y,
                 AdjConfModel::kColumnWidths[static_cast<std::size_t>(column)], kRowHeight);
}

std::pair<int, int> AdjConfGrid::CellAt(const QPoint& pos) const {
    // Gives -1, -1 left of, above or right of the table, or below its last row. The top line
    // always maps to the header, whatever the scroll.
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= grid_width()) {
        return {-1, -1};
    }
    int column = 0;
    while (column + 1 < AdjConfModel::kColumns && pos.x() >= column_left(column + 1)) {
        ++column;
    }
    const int line = pos.y() / kRowHeight;
    const int row = line == 0 ? 0 : line + verticalScrollBar()->value();
    if (row >= AdjConfModel::kRows) {
        return {-1, -1};
    }
    return {column, row};
}

void AdjConfGrid::paint_cell(QPainter& p, int column, int row, const QRect& r) const {
    // Shrunk by 1 px because a 1 px pen outline otherwise reaches the next cell's right and bottom
    // edge.
    const QRect inner = r.adjusted(0, 0, -1, -1);
    const QPalette& pal = palette();
    const QRect text_rect = r.adjusted(4, 1, -2, 0);
    if (row == 0) {
        p.fillRect(inner, pal.color(QPalette::Button));
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop, QtText(model_.CellText(column, 0)));
        p.setFont(font());
        return;
    }
    p.setPen(QColor(192, 192, 192));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
    switch (column) {
    case 0:
        // Green marks the current configuration; the border is drawn again in black over the fill.
        p.fillRect(inner, model_.IsCurrent(row) ? QColor(0, 128, 0) : pal.color(QPalette::Button));
        p.setPen(Qt::black);
        p.drawRect(inner);
        break;
    case AdjConfModel::kSaveColumn:
        // The save and load columns show only their circle, bright while the model holds the press
        // there, so they return before any text.
        circle(p, r, model_.SaveHeld(row) ? QColor(255, 0, 0) : QColor(128, 0, 0));
        return;
    case AdjConfModel::kLoadColumn:
        circle(p, r, model_.LoadHeld(row) ? QColor(0, 255, 0) : QColor(0, 128, 0));
        return;
    case AdjConfModel::kNameColumn:
        // The selection is painted only in the name column.
        if (row == selected_row_) {
            p.fillRect(inner.adjusted(1, 1, 0, 0), pal.color(QPalette::Highlight));
            p.setPen(pal.color(QPalette::HighlightedText));
            p.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop,
                       QtText(model_.CellText(column, row)));
            return;
        }
        break;
    default:
        break;
    }
    p.setPen(pal.color(QPalette::Text));
    p.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop, QtText(model_.CellText(column, row)));
}

void AdjConfGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    // Data rows are painted from value + 1 for as many lines as fit, and the header row is painted
    // separately on top.
    const int first = verticalScrollBar()->value() + 1;
    const int shown = viewport()->height() / kRowHeight;
    for (int row = first; row < AdjConfModel::kRows && row < first + shown; ++row) {
        for (int c = 0; c < AdjConfModel::kColumns; ++c) {
            paint_cell(p, c, row, CellRect(c, row));
        }
    }
    for (int c = 0; c < AdjConfModel::kColumns; ++c) {
        paint_cell(p, c, 0, CellRect(c, 0));
    }
}

void AdjConfGrid::select(int row) {
    // The header and rows past the end are ignored. A row above the view becomes the first shown,
    // and a row below becomes the last: at value 0 with 15 shown, row 17 sets value 2, showing
    // rows 3..17.
    if (row < 1 || row >= AdjConfModel::kRows) {
        return;
    }
    selected_row_ = row;
    const int value = verticalScrollBar()->value();
    const int shown = verticalScrollBar()->pageStep();
    if (row - 1 < value) {
        verticalScrollBar()->setValue(row - 1);
    } else if (row > value + shown) {
        verticalScrollBar()->setValue(row - shown);
    }
    viewport()->update();
}

void AdjConfGrid::edit(int row) {
    // An open editor is closed first; its text was already stored as it was typed. editing_row_ is
    // a member so the callback writes to the row now being edited.
    finish_edit();
    select(row);
    editing_row_ = row;
    // The name is stored as it is typed.
    editor_ = OpenCellEditor(
        viewport(), "NameEditor", CellRect(AdjConfModel::kNameColumn, row),
        QtText(model_.EditText(row)),
        [this](const QString& text) { model_.SetEditText(editing_row_, StationText(text)); },
        [this] { finish_edit(); });
}

void AdjConfGrid::finish_edit() {
    if (CloseCellEditor(editor_)) {
        // Focus goes back to the grid so its arrow and edit keys work again.
        setFocus();
        viewport()->update();
    }
}

void AdjConfGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    finish_edit();
    const auto [column, row] = CellAt(e->position().toPoint());
    if (AdjConfModel::Selectable(column, row)) {
        select(row);
    }
    // The model gets the press even on -1, -1 cells, after any editor is closed and any selectable
    // row is selected.
    model_.MouseDown(column, row);
    viewport()->update();
}

void AdjConfGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    const auto [column, row] = CellAt(e->position().toPoint());
    const AdjConfModel::Release release = model_.MouseUp(column, row);
    viewport()->update();
    // Only a release that asks for an action goes on, and only when a handler is set.
    if (release != AdjConfModel::Release::None && Released) {
        Released(release);
    }
}

void AdjConfGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const auto [column, row] = CellAt(e->position().toPoint());
    if (AdjConfModel::Selectable(column, row)) {
        edit(row);
    }
}

void AdjConfGrid::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
        // Up stops at row 1. Down from no selection (below 1) selects row 1 and stops at the last
        // row.
        select(std::max(1, selected_row_ - 1));
        return;
    case Qt::Key_Down:
        select(std::min(AdjConfModel::kRows - 1, std::max(1, selected_row_ + 1)));
        return;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing selected these keys fall through to the base class.
        if (selected_row_ >= 1) {
            edit(selected_row_);
            return;
        }
        break;
    default:
        break;
    }
    // Typing starts editing the selected name with the typed text.
    if (TypesText(*e) && selected_row_ >= 1) {
        // The typed key replaces the selected name through the editor, so the model stores it.
        EditWithTypedKey(*e, editor_, [this] { edit(selected_row_); });
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

TAdjConf::TAdjConf(const LanguageList& lang, ConfScheduleTable& schedule, ConfigurationState& state,
                   AdjConfModel::Actions actions, QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowStaysOnTopHint),
      model_(lang, schedule, state, std::move(actions)) {
    setObjectName("AdjConf");
    auto* column = new QVBoxLayout(this);
    grid_ = new AdjConfGrid(model_, this);
    grid_->Released = [this](AdjConfModel::Release r) { Carry(r); };
    column->addWidget(grid_);

    time_load_box_ = new QGroupBox(this);
    time_load_box_->setObjectName("TimeLoadBox");
    auto* group = new QVBoxLayout(time_load_box_);
    use_load_cb_ = new QCheckBox(LangText(model_.Lang(), kLineUseTimedLoad), time_load_box_);
    use_load_cb_->setObjectName("UseLoadCB");
    group->addWidget(use_load_cb_);
    auto* pickers = new QHBoxLayout;
    time_gb_ = new QGroupBox(LangText(model_.Lang(), kLineTimeGroup), time_load_box_);
    time_gb_->setObjectName("TimeGB");
    auto* time_row = new QVBoxLayout(time_gb_);
    dtp1_ = new QTimeEdit(time_gb_);
    dtp1_->setObjectName("DTP1");
    dtp1_->setDisplayFormat("H:mm");
    time_row->addWidget(dtp1_);
    time_row->addStretch();
    pickers->addWidget(time_gb_);
    date_gb_ = new QGroupBox(LangText(model_.Lang(), kLineDateGroup), time_load_box_);
    date_gb_->setObjectName("DateGB");
    auto* date_col = new QVBoxLayout(date_gb_);
    dtp2_ = new QDateEdit(date_gb_);
    dtp2_->setObjectName("DTP2");
    dtp2_->setDisplayFormat("d.M.yyyy");
    dtp2_->setCalendarPopup(true);
    date_col->addWidget(dtp2_);
    const int lines[4] = {kLineOnDate, kLineEveryDay, kLineMondayToFriday, kLineSaturdaySunday};
    for (int i = 0; i < 4; ++i) {
        rb_[i] = new QRadioButton(LangText(model_.Lang(), lines[i]), date_gb_);
        rb_[i]->setObjectName(QString("RB%1").arg(i + 1));
        date_col->addWidget(rb_[i]);
        // Each radio button re-runs enable_group so the pickers follow the chosen mode.
        connect(rb_[i], &QRadioButton::toggled, this, [this] { enable_group(); });
    }
    pickers->addWidget(date_gb_, 1);
    group->addLayout(pickers);
    set_btn_ = new QPushButton(LangText(model_.Lang(), kLineSetButton), time_load_box_);
    set_btn_->setObjectName("SetBtn");
    group->addWidget(set_btn_, 0, Qt::AlignRight);
    connect(use_load_cb_, &QCheckBox::toggled, this, [this] { enable_group(); });
    connect(set_btn_, &QPushButton::clicked, this, [this] { SetBtnClick(); });
    // The group stays hidden until a release asks for ShowTimeLoad.
    time_load_box_->hide();
    column->addWidget(time_load_box_);

    std::tie(ok_btn_, cancel_btn_) = AddOkCancelRow(this, column);
    connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel_btn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // The fixed-size constraint makes the dialog grow and shrink as the timed-load group is shown
    // and hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

TAdjConf::~TAdjConf() {
    // The base guard makes this a no-op when destroy actions already ran through a registry Free.
    RunDestroyActions();
}

void TAdjConf::FormShow() {
    // Each program-made showing starts with the group hidden and the title and model set anew,
    // centred on the dialog's screen.
    time_load_box_->hide();
    setWindowTitle(QtText(model_.Caption()));
    model_.FormShow();
    if (QScreen* screen = this->screen()) {
        move(screen->geometry().center() - rect().center());
    }
}

void TAdjConf::SetControlsEnabled(bool on) {
    setEnabled(on);
}

void TAdjConf::Carry(AdjConfModel::Release release) {
    const int n = model_.Row();
    // The modal boxes and LoadRow run events, during which the dialog may be freed; `self` is
    // checked after each.
    QPointer<TAdjConf> self(this);
    switch (release) {
    case AdjConfModel::Release::ShowTimeLoad:
        time_load_box_->show();
        ShowTimeLoadBox();
        break;
    case AdjConfModel::Release::AskSave: {
        const std::string caption = model_.Caption();
        // The current configuration is read before the question and handed to SaveAnswered with
        // the answer.
        const int cur_conf = model_.CurConf();
        const std::string question = model_.SaveQuestion(n);
        const int answer = StationMessageBox(nullptr, question.c_str(), caption.c_str(),
                                             MB_OKCANCEL | MB_ICONWARNING);
        // The dialog may have been freed while the question was open.
        if (!self) {
            return;
        }
        if (!model_.SaveAnswered(n, answer == IDOK, cur_conf)) {
            // The warning names the row: the language line, a space, then n.
            const std::string text =
                model_.Lang()[kLineConfigurationNotSaved] + " " + std::to_string(n);
            StationMessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        }
        break;
    }
    case AdjConfModel::Release::Load:
        model_.LoadRow(n);
        if (self) {
            raise();
            activateWindow();
        }
        break;
    case AdjConfModel::Release::None:
        break;
    }
    if (self) {
        grid_->viewport()->update();
    }
}

void TAdjConf::ShowTimeLoadBox() {
    const AdjConfModel::TimeLoad t = model_.ShowTimeLoadBox();
    time_load_box_->setTitle(QtText(model_.TimeLoadCaption()));
    use_load_cb_->setChecked(t.Use);
    dtp2_->setDate(QDate(t.Year, t.Month, t.Day));
    dtp1_->setTime(QTime(t.Hour, t.Minute, 0));
    // Mode is clamped to the four buttons: 7 picks RB4 and -1 picks RB1.
    rb_[std::clamp(t.Mode, 0, 3)]->setChecked(true);
    enable_group();
}

AdjConfModel::TimeLoad TAdjConf::group() const {
    AdjConfModel::TimeLoad t;
    t.Use = use_load_cb_->isChecked();
    const QDate d = dtp2_->date();
    t.Year = d.year();
    t.Month = d.month();
    t.Day = d.day();
    const QTime time = dtp1_->time();
    t.Hour = time.hour();
    t.Minute = time.minute();
    // With no button checked, mode 1 (the second button) is reported.
    t.Mode = 1;
    for (int i = 0; i < 4; ++i) {
        if (rb_[i]->isChecked()) {
            t.Mode = i;
        }
    }
    return t;
}

void TAdjConf::enable_group() {
    const AdjConfModel::TimeLoad t = group();
    // The date picker follows DateEnabled; the time picker and all four radio buttons follow
    // TimeEnabled.
    dtp2_->setEnabled(AdjConfModel::DateEnabled(t));
    dtp1_->setEnabled(AdjConfModel::TimeEnabled(t));
    for (QRadioButton* rb : rb_) {
        rb->setEnabled(AdjConfModel::TimeEnabled(t));
    }
}

void TAdjConf::SetBtnClick() {
    // Applies the group's values, repaints the grid with them and hides the group.
    model_.SetAllPar(group());
    grid_->viewport()->update();
    time_load_box_->hide();
}

void TAdjConf::OKBtnClick() {
    // When the model cannot save the table, a warning is shown and the dialog stays open.
    if (!model_.OKBtnClick()) {
        const std::string text = model_.Lang()[kLineConfTableNotSaved];
        StationMessageBox(nullptr, text.c_str(), model_.Caption().c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    close();
}

void TAdjConf::CancelBtnClick() {
    // The model's cancel runs before the close.
    model_.CancelBtnClick();
    close();
}

} // namespace station
