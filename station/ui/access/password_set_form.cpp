/*
 * RightsGrid paints PasswordSetModel's cells as a table: a fixed header row and scrolled rows
 * whose scroll value counts rows, not pixels. A left press sends the cell under the mouse to the
 * model, and a release ends the press and repaints. TPasswordSet places the grid above the two
 * level groups. In each group, edits to either edit enable the change button through
 * ButtonEnabled. The button stores the new password and swaps itself for a notice for kNoticeMs.
 * An operator's close writes the rights or stays open; a teardown from outside reports a failed
 * write later.
 */
#include "password_set_form.h"

#include "base/language_lines.h"
#include "base/message_boxes.h"
#include "ui/common/qt_text.h"
#include "ui/common/save_failure.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace station {
namespace {

constexpr int kRowHeight = PasswordSetModel::kRowHeight;
// Example: 13 lines of 18 pixels give a grid 234 pixels high, plus the frame.
constexpr int kVisibleRows = 13; // the header and 12 rights

int grid_width() {
    return PasswordSetModel::kColumnWidths[0] + PasswordSetModel::kColumnWidths[1];
}

// Column 1 starts where column 0 ends.
int column_left(int column) {
    return column == 0 ? 0 : PasswordSetModel::kColumnWidths[0];
}

} // namespace

RightsGrid::RightsGrid(PasswordSetModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    setObjectName("DG1");
    // The scroll bar is always shown, so the fixed width below can include it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A step of 1 makes the scroll value a row count; CellRect, CellAt and paintEvent all add or
    // subtract it in rows.
    verticalScrollBar()->setSingleStep(1);
    setFixedSize(grid_width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                 kVisibleRows * kRowHeight + 2 * frameWidth());
    update_scroll_range();
}

void RightsGrid::update_scroll_range() {
    // shown is the number of body lines below the header, at least 1. The largest value then lets
    // row kRows - 1 reach the bottom line: at value v, rows v + 1 to v + shown are displayed.
    const int shown = std::max(1, viewport()->height() / kRowHeight - 1);
    verticalScrollBar()->setRange(0, std::max(0, PasswordSetModel::kRows - 1 - shown));
    verticalScrollBar()->setPageStep(shown);
}

void RightsGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    update_scroll_range();
}

QRect RightsGrid::CellRect(int column, int row) const {
    // The header stays at the top. With value 2, row 3 sits at y 18, directly under the header.
    const int y = row == 0 ? 0 : (row - verticalScrollBar()->value()) * kRowHeight;
    return QRect(column_left(column), y,
                 PasswordSetModel::kColumnWidths[static_cast<std::size_t>(column)], kRowHeight);
}

std::pair<int, int> RightsGrid::CellAt(const QPoint& pos) const {
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= grid_width()) {
        return {-1, -1};
    }
    const int column = pos.x() >= column_left(1) ? 1 : 0;
    const int line = pos.y() / kRowHeight;
    const int row = line == 0 ? 0 : line + verticalScrollBar()->value();
    // A point below the last row hits no cell.
    if (row >= PasswordSetModel::kRows) {
        return {-1, -1};
    }
    return {column, row};
}

void RightsGrid::paint_cell(QPainter& p, int column, int row, const QRect& r) const {
    // The border is drawn one pixel inside the cell's right and bottom edges, so neighbouring
    // cells do not draw over each other.
    const QRect inner = r.adjusted(0, 0, -1, -1);
    const QRect text_rect = r.adjusted(4, 1, -2, 0);
    const QPalette& pal = palette();
    QColor text = Qt::black;
    if (row == 0) {
        p.fillRect(inner, pal.color(QPalette::Button));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
    } else if (column == 0) {
        p.fillRect(inner, pal.color(QPalette::Button));
    } else {
        p.fillRect(inner, pal.color(QPalette::Base));
        // Only the rights column is coloured: green for a granted right, red for one that is not
        // granted.
        text = model_.Granted(row) ? QColor(0, 128, 0) : QColor(255, 0, 0);
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
    p.setPen(text);
    p.drawText(text_rect, Qt::AlignLeft | Qt::AlignTop, QtText(model_.CellText(column, row)));
    // Restores the widget font after a bold header cell.
    p.setFont(font());
}

void RightsGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    // Body rows start after the scrolled-off ones. The header cells are painted last, so they
    // always end up on top.
    const int first = verticalScrollBar()->value() + 1;
    const int shown = viewport()->height() / kRowHeight;
    for (int row = first; row < PasswordSetModel::kRows && row < first + shown; ++row) {
        for (int c = 0; c < PasswordSetModel::kColumns; ++c) {
            paint_cell(p, c, row, CellRect(c, row));
        }
    }
    for (int c = 0; c < PasswordSetModel::kColumns; ++c) {
        paint_cell(p, c, 0, CellRect(c, 0));
    }
}

void RightsGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    const auto [column, row] = CellAt(e->position().toPoint());
    // The model receives every press, including the header, column 0 and (-1, -1); the model alone
    // decides what changes.
    model_.SelectCell(column, row);
}

void RightsGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    model_.MouseUp();
    // Repainting after the release brings the colours in line with the model.
    viewport()->update();
}

TPasswordSet::TPasswordSet(const BaseState& base, QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowStaysOnTopHint),
      model_(base) {
    setObjectName("PasswordSet");
    auto* column = new QVBoxLayout(this);
    groups_[0] = new QGroupBox(this);
    groups_[0]->setObjectName("GroupBox1");
    auto* rights = new QVBoxLayout(groups_[0]);
    grid_ = new RightsGrid(model_, groups_[0]);
    rights->addWidget(grid_);
    column->addWidget(groups_[0]);

    auto* levels = new QHBoxLayout;
    // groups_[0] holds the rights, so level 1 uses groups_[1] and level 2 uses groups_[2].
    for (int level = 1; level <= 2; ++level) {
        const auto l = static_cast<std::size_t>(level - 1);
        QGroupBox* group = groups_[l + 1] = new QGroupBox(this);
        group->setObjectName(QString("GroupBox%1").arg(level + 1));
        auto* form = new QVBoxLayout(group);
        for (int i = 0; i < 2; ++i) {
            const int n = 2 * (level - 1) + i + 1; // Label1/Edit1 .. Label4/Edit4
            const auto idx = static_cast<std::size_t>(n - 1);
            labels_[idx] = new QLabel(group);
            labels_[idx]->setObjectName(QString("Label%1").arg(n));
            edits_[idx] = new DigitsEdit(group, true);
            edits_[idx]->setObjectName(QString("Edit%1").arg(n));
            form->addWidget(labels_[idx]);
            form->addWidget(edits_[idx]);
            // Any change in either edit of a level re-evaluates that level's button.
            connect(edits_[idx], &QLineEdit::textChanged, this,
                    [this, level] { edit_changed(level); });
        }
        // The button and its notice share one place.
        auto* place = new QHBoxLayout;
        buttons_[l] = new QPushButton(group);
        buttons_[l]->setObjectName(QString("Button%1").arg(level));
        place->addWidget(buttons_[l]);
        notices_[l] = new QLabel(group);
        // The notices are named Label5 and Label6, after the four edit labels.
        notices_[l]->setObjectName(QString("Label%1").arg(level + 4));
        notices_[l]->setAlignment(Qt::AlignCenter);
        // With the notice as tall as the button, swapping one for the other keeps the group's
        // height.
        notices_[l]->setMinimumHeight(buttons_[l]->sizeHint().height());
        notices_[l]->hide();
        place->addWidget(notices_[l]);
        form->addLayout(place);
        connect(buttons_[l], &QPushButton::clicked, this, [this, level] { ButtonClick(level); });
        notice_timers_[l] = new QTimer(this);
        notice_timers_[l]->setObjectName(QString("NoticeTimer%1").arg(level));
        notice_timers_[l]->setSingleShot(true);
        // At least the whole interval, not a coarse timer's early tick.
        notice_timers_[l]->setTimerType(Qt::PreciseTimer);
        notice_timers_[l]->setInterval(kNoticeMs);
        connect(notice_timers_[l], &QTimer::timeout, this, [this, level] { notice_over(level); });
        levels->addWidget(group);
    }
    column->addLayout(levels);
    // The dialog takes its layout's size, and the operator cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

TPasswordSet::~TPasswordSet() {
    RunDestroyActions();
}

void TPasswordSet::FormShow() {
    const LanguageList& lang = model_.Base().LangList;
    setWindowTitle(QtText(model_.Caption()));
    groups_[0]->setTitle(LangText(lang, kLineLimitedRights));
    groups_[1]->setTitle(LangText(lang, kLineFullAccess));
    groups_[2]->setTitle(LangText(lang, kLineLimitedAccess));
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        // Even indexes are the new-password labels and odd indexes the confirmations, matching
        // Edit1/Edit2 and Edit3/Edit4.
        labels_[i]->setText(LangText(lang, i % 2 == 0 ? kLineNewPassword : kLineConfirmation));
    }
    for (std::size_t l = 0; l < 2; ++l) {
        buttons_[l]->setText(LangText(lang, kLineChangeButton));
        notices_[l]->setText(LangText(lang, kLineNewPasswordSet));
    }
    for (DigitsEdit* edit : edits_) {
        edit->clear();
    }
    // The buttons are turned off after the edits are cleared, so a textChanged from a clear cannot
    // leave a button on.
    for (QPushButton* button : buttons_) {
        button->setEnabled(false);
    }
    model_.FormShow();
    grid_->viewport()->update();
    if (QScreen* screen = this->screen()) {
        move(screen->geometry().center() - rect().center());
    }
}

void TPasswordSet::reject() {
    close();
}

void TPasswordSet::closeEvent(QCloseEvent* e) {
    // The rights live only in the file: a close that cannot write them keeps the dialog.
    if (!model_.SaveRights()) {
        TellNotSaved(model_.Base().LangList, kLineRightsNotSaved, model_.Caption());
        // Ignoring the event keeps the dialog and its unsaved rights on screen.
        e->ignore();
        return;
    }
    e->accept();
}

void TPasswordSet::edit_changed(int level) {
    // Example: level 2 reads edits_[2] and edits_[3], which are Edit3 and Edit4.
    const auto first = static_cast<std::size_t>(2 * (level - 1));
    buttons_[static_cast<std::size_t>(level - 1)]->setEnabled(
        PasswordSetModel::ButtonEnabled(edits_[first]->Digits(), edits_[first + 1]->Digits()));
}

void TPasswordSet::ButtonClick(int level) {
    if (level < 1 || level > 2) {
        return;
    }
    const auto l = static_cast<std::size_t>(level - 1);
    // Only the new password is stored; the confirmation just gates the button.
    const std::string password = edits_[2 * l]->Digits();
    if (!model_.StorePassword(level, password)) {
        const std::string caption = model_.Caption();
        const std::string text = model_.Base().LangList[kLinePasswordNotSaved];
        // On failure an error box is shown and the button stays, with no notice.
        StationMessageBox(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    buttons_[l]->hide();
    notices_[l]->show();
    // The single-shot timer brings the button back through notice_over.
    notice_timers_[l]->start();
}

void TPasswordSet::notice_over(int level) {
    const auto l = static_cast<std::size_t>(level - 1);
    buttons_[l]->show();
    notices_[l]->hide();
}

void TPasswordSet::FormDestroy() {
    // Stopping the timers keeps notice_over from running once teardown has begun.
    for (QTimer* t : notice_timers_) {
        t->stop();
    }
    // A teardown cannot keep the dialog, so a failed write is reported after the dialog is gone.
    if (!model_.FormDestroy()) {
        TellNotSavedLater(model_.Base().LangList, kLineRightsNotSaved, model_.Caption());
    }
}

} // namespace station
