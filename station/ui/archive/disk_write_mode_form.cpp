/*
 * Builds the disk write mode dialog and its painted directory grid, and forwards every click, key
 * and cell edit to DiskWriteModeModel, which holds the edits. The grid keeps one selected cell and
 * at most one in-place editor. Each editor change is written to the model at once, and FinishEdit
 * closes the editor before the selection moves or OK is handled. FormShow loads the model's edits
 * into the controls. OK may ask a question and then start an asynchronous archive clear; asking_
 * blocks OK and Cancel meanwhile, and a QPointer plus freed_ guard against the dialog being
 * deleted during the question or the clear.
 */
#include "disk_write_mode_form.h"

#include "base/language_lines.h"
#include "base/message_boxes.h"
#include "ui/common/cell_editor.h"
#include "ui/common/ok_cancel_row.h"
#include "ui/common/qt_text.h"
#include "ui/common/save_failure.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace station {

namespace {

// Indexes into the language list, turned into the group, button and checkbox captions by LangText.
constexpr int kLineWriteGroup = 151;
constexpr int kLineDirsGroup = 152;
constexpr int kLineRecordUntilFull = 92;
constexpr int kLineCyclic = 93;
constexpr int kLineCasheGroup = 289;
constexpr int kLineUse = 74;

// Adds the widths of all columns before `column`: if the first two widths were 25 and 283, column
// 2 would start at x = 308, and column_left(kColumns) gives the total grid width.
int column_left(int column) {
    int x = 0;
    for (int c = 0; c < column; ++c) {
        x += DiskWriteModeModel::kColumnWidths[static_cast<std::size_t>(c)];
    }
    return x;
}

} // namespace

DiskWriteGrid::DiskWriteGrid(DiskWriteModeModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName("DG1");
    setFocusPolicy(Qt::StrongFocus);
    // The extra pixel in each direction leaves room for the right and bottom border lines that
    // drawRect paints just outside each cell rectangle.
    setFixedSize(column_left(DiskWriteModeModel::kColumns) + 1,
                 DiskWriteModeModel::kRows * kRowHeight + 1);
}

// Row 3 starts at y = 3 * 20 = 60 when kRowHeight is 20.
QRect DiskWriteGrid::CellRect(int column, int row) const {
    return QRect(column_left(column), row * kRowHeight,
                 DiskWriteModeModel::kColumnWidths[static_cast<std::size_t>(column)], kRowHeight);
}

// Linear search over all cells; a point outside the grid yields {-1, -1}, which Select then hands
// to Selectable.
std::pair<int, int> DiskWriteGrid::CellAt(const QPoint& p) const {
    for (int row = 0; row < DiskWriteModeModel::kRows; ++row) {
        for (int column = 0; column < DiskWriteModeModel::kColumns; ++column) {
            if (CellRect(column, row).contains(p)) {
                return {column, row};
            }
        }
    }
    return {-1, -1};
}

void DiskWriteGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    QFont bold = font();
    bold.setBold(true);
    for (int row = 0; row < DiskWriteModeModel::kRows; ++row) {
        for (int column = 0; column < DiskWriteModeModel::kColumns; ++column) {
            const QRect r = CellRect(column, row);
            // Row 0 and column 0 are painted as fixed header cells; the highlight is hidden while
            // an editor is open, so only the editor marks the cell.
            const bool fixed = row == 0 || column == 0;
            const bool selected = selected_ == std::make_pair(column, row) && editor_ == nullptr;
            p.fillRect(r, selected ? pal.color(QPalette::Highlight)
                          : fixed  ? pal.color(QPalette::Button)
                                   : pal.color(QPalette::Base));
            p.setPen(pal.color(QPalette::Mid));
            p.drawRect(r);
            p.setFont(row == 0 ? bold : font());
            p.setPen(selected ? pal.color(QPalette::HighlightedText) : QColor(Qt::black));
            p.drawText(r.adjusted(4, 1, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QtText(model_.CellText(column, row)));
        }
    }
}

void DiskWriteGrid::Select(int column, int row) {
    // Other cells cannot be selected (editing goes off with them).
    if (!DiskWriteModeModel::Selectable(column, row)) {
        return;
    }
    // Any open editor is closed before the selection moves away from its cell.
    FinishEdit();
    selected_ = {column, row};
    update();
}

void DiskWriteGrid::Edit() {
    FinishEdit();
    const auto [column, row] = selected_;
    if (!DiskWriteModeModel::Selectable(column, row)) {
        return;
    }
    // The store callback writes to editing_, the cell the editor was opened on, rather than to
    // whatever selected_ holds later.
    editing_ = selected_;
    // Each edit stores the text at once.
    editor_ = OpenCellEditor(
        this, "CellEditor", CellRect(column, row), QtText(model_.CellText(column, row)),
        [this](const QString& text) {
            model_.SetEditText(editing_.first, editing_.second, StationText(text));
        },
        [this] { FinishEdit(); });
    update();
}

void DiskWriteGrid::FinishEdit() {
    // Nothing happens when CloseCellEditor reports no editor was closed; otherwise focus returns
    // to the grid so its arrow and edit keys work again.
    if (!CloseCellEditor(editor_)) {
        return;
    }
    setFocus();
    update();
}

void DiskWriteGrid::mousePressEvent(QMouseEvent* e) {
    const auto [column, row] = CellAt(e->position().toPoint());
    // The editor is closed even when the click lands outside any selectable cell, which Select
    // alone would ignore.
    FinishEdit();
    Select(column, row);
}

void DiskWriteGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const auto [column, row] = CellAt(e->position().toPoint());
    Select(column, row);
    // Editing starts only if Select accepted the clicked cell, so header cells and clicks outside
    // the grid never open an editor.
    if (selected_ == std::make_pair(column, row)) {
        Edit();
    }
}

void DiskWriteGrid::keyPressEvent(QKeyEvent* e) {
    const auto [column, row] = selected_;
    // GridCellKey consumes navigation and edit keys by calling back into Select and Edit; it
    // returns true when it handled the key.
    if (GridCellKey(
            e->key(), column, row, [this](int c, int r) { Select(c, r); }, [this] { Edit(); })) {
        return;
    }
    // Typing starts editing with the typed text.
    if (TypesText(*e)) {
        EditWithTypedKey(*e, editor_, [this] { Edit(); });
        return;
    }
    QWidget::keyPressEvent(e);
}

// The window flags give a title bar without a close box, a fixed size, and a window that stays on
// top of others.
TFormDiskWriteMode::TFormDiskWriteMode(const BaseState& base, const SettingsState& settings,
                                       DiskWriteModePorts ports, QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      model_(base, settings), ports_(std::move(ports)) {
    setObjectName("FormDiskWriteMode");
    setWindowTitle(QtText(model_.Caption()));
    const LanguageList& lang = model_.Lang();
    auto* column = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* group1 = new QGroupBox(LangText(lang, kLineWriteGroup), this);
    group1->setObjectName("GroupBox1");
    auto* g1 = new QVBoxLayout(group1);
    radio1_ = new QRadioButton(LangText(lang, kLineRecordUntilFull), group1);
    radio1_->setObjectName("RadioButton1");
    radio2_ = new QRadioButton(LangText(lang, kLineCyclic), group1);
    radio2_->setObjectName("RadioButton2");
    g1->addWidget(radio1_);
    g1->addWidget(radio2_);
    top->addWidget(group1, 1);
    // Only user clicks reach the model, because FormShow sets the buttons with their signals
    // blocked.
    QObject::connect(radio1_, &QRadioButton::clicked, this, [this] { model_.CyclicClick(false); });
    QObject::connect(radio2_, &QRadioButton::clicked, this, [this] { model_.CyclicClick(true); });

    auto* cashe_gb = new QGroupBox(LangText(lang, kLineCasheGroup), this);
    cashe_gb->setObjectName("CasheGB");
    auto* cg = new QVBoxLayout(cashe_gb);
    cashe_cb_ = new QCheckBox(LangText(lang, kLineUse), cashe_gb);
    cashe_cb_->setObjectName("CasheCB");
    cg->addWidget(cashe_cb_);
    cg->addStretch(1);
    top->addWidget(cashe_gb);
    QObject::connect(cashe_cb_, &QCheckBox::clicked, this,
                     [this](bool on) { model_.CasheClick(on); });
    column->addLayout(top);

    auto* group3 = new QGroupBox(LangText(lang, kLineDirsGroup), this);
    group3->setObjectName("GroupBox3");
    auto* g3 = new QVBoxLayout(group3);
    grid_ = new DiskWriteGrid(model_, group3);
    g3->addWidget(grid_);
    column->addWidget(group3);

    auto* buttons = new QHBoxLayout;
    ok_btn_ = new QPushButton("OK", this);
    ok_btn_->setObjectName("OKBtn");
    cancel_btn_ = new QPushButton(QString::fromUtf8(kCancelCaption), this);
    cancel_btn_->setObjectName("CancelBtn");
    buttons->addStretch(1);
    buttons->addWidget(ok_btn_);
    buttons->addWidget(cancel_btn_);
    column->addLayout(buttons);
    // The dialog takes its layout's size hint, and the grid's own size is fixed.
    column->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    QObject::connect(cancel_btn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

TFormDiskWriteMode::~TFormDiskWriteMode() {
    RunDestroyActions();
}

void TFormDiskWriteMode::FormShow() {
    model_.FormShow();
    const DiskWriteEdits& edits = model_.Edits();
    // Signals are blocked so that loading the controls from the edits does not call back into the
    // model.
    const QSignalBlocker b1(radio1_), b2(radio2_), b3(cashe_cb_);
    cashe_cb_->setChecked(edits.Cashe);
    (edits.Cyclic ? radio2_ : radio1_)->setChecked(true);
    grid_->update();
}

void TFormDiskWriteMode::OKBtnClick() {
    // A question or a clear is already running; a second OK would start another.
    if (asking_) {
        return;
    }
    // A pending cell edit is committed before the model judges the edits.
    grid_->FinishEdit();
    // A false result from the model closes the dialog without asking anything.
    if (!model_.OKBtnClick()) {
        close();
        return;
    }
    // Taken before the question: the dialog may be gone after it.
    const DiskWriteEdits edits = model_.Edits();
    const DiskWriteModePorts ports = ports_;
    const std::string question = model_.Question();
    const std::string caption = model_.QuestionCaption();
    // The message box runs its own event loop, so the dialog can be deleted (self becomes null) or
    // freed with its deletion still pending (freed_) before it returns.
    QPointer<TFormDiskWriteMode> self(this);
    asking_ = true;
    const int answer = StationMessageBox(nullptr, question.c_str(), caption.c_str(),
                                         MB_OKCANCEL | MB_ICONWARNING | MB_SYSTEMMODAL);
    if (!self || freed_) {
        return;
    }
    grid_->update();
    // Cancel in the question keeps the dialog open with its edits and lets OK and Cancel work
    // again.
    if (answer != IDOK) {
        asking_ = false;
        return;
    }
    // OK and Cancel stay without effect until the clear under the notice has ended.
    StartDiskWriteModeClear(ports, edits, [self, ports](DiskWriteApplied applied) {
        // The dialog may have gone while the clear ran, so every member access is guarded by this
        // check.
        const bool open = self && !self->freed_;
        if (open) {
            self->asking_ = false;
        }
        if (applied == DiskWriteApplied::Applied) {
            if (open) {
                self->close();
            }
            return;
        }
        // The dialog stays with its edits when nothing was taken over; it goes when only the
        // file failed (the settings are in force and written again at the shut-down).
        const bool cleared = applied != DiskWriteApplied::NotCleared;
        const LanguageList& lang = ports.Base.LangList;
        // A clear that succeeded but left the file unwritten reports the unsaved settings file; a
        // clear that failed reports the uncleared archive.
        TellNotSaved(lang, cleared ? kLineBufIniNotSaved : kLineArchiveNotCleared,
                     lang[kLineDiskWriteMode]);
        if (self && !self->freed_ && cleared) {
            self->close();
        }
    });
}

void TFormDiskWriteMode::CancelBtnClick() {
    // Cancel is ignored while the question or the clear is pending, matching OKBtnClick.
    if (asking_) {
        return;
    }
    close();
}

} // namespace station
