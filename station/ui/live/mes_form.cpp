/*
 * Shows the engine's Diagnostics figures in a stay-on-top dialog: two text grids, a painted buffer
 * grid, counter labels and a read-only list of register changes. The form owns the Diagnostics
 * object. It hands the object's address to the station's hand-off when constructed and withdraws
 * it when destroyed. The figures call back through Changed, which schedule_refresh turns into at
 * most one Refresh per 100 ms while the window is visible. Refresh copies every cell and label,
 * refits both grids to their texts, appends only the change-list lines added since the last pass,
 * and asks the buffer grid to repaint.
 */
#include "mes_form.h"

#include "base/language_lines.h"

#include "ui/common/qt_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace station {

namespace {

// Delay between a Changed notification and the Refresh it triggers; further notifications inside
// this delay are folded into that one Refresh.
constexpr int kRefreshMs = 100;
// The grids' column widths as drawn for the system font of 8 points, whose characters are 5 px
// wide on average; the widest figure each column may show.
constexpr int kDesignCharWidth = 5;
constexpr int kPeriodColumn = 60;
constexpr int kErrorTitleColumn = 146;
constexpr int kErrorColumn = 60;
// Each widest figure is measured in the grid's font and, with padding, sets a floor under its
// column, so a full-width value is not clipped even when the scaled design width is narrower.
constexpr char kWidestPeriod[] = "9999.99";
constexpr char kWidestCount[] = "1000000";
// Room around a cell's text: 4 px before it, as it is drawn, and as much after.
constexpr int kCellPadding = 8;

// Builds a read-only, unselectable table with no headers and one empty item in every cell, so
// set_cell finds an item to write into and Refresh never has to create items.
QTableWidget* make_grid(QWidget* parent, const char* name, int cols, int rows) {
    auto* g = new QTableWidget(rows, cols, parent);
    g->setObjectName(name);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    // Every cell is in view: the grid takes the size of its cells (fit_grid), never scrolls.
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed size policy makes the layout take the width and height that fit_grid sets, without
    // stretching or squeezing the grid.
    g->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    g->setWordWrap(false);
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            g->setItem(r, c, new QTableWidgetItem);
        }
    }
    return g;
}

// Sizes `g` to show every cell whole: each column the wider of its design width (scaled by the
// font's character width) and its widest text or `widest` figure; rows one text line high.
void fit_grid(QTableWidget* g, const std::vector<int>& design, const QString& widest) {
    const QFontMetrics fm(g->font());
    // The scale is capped at 1, so design widths only shrink with a narrower font, and wider texts
    // are covered by the measured widths below. Example: an average character of 4 px gives 0.8,
    // so a 60 px design column becomes 48, and that width holds unless a measured text plus 8 px
    // is wider.
    const double scale = std::min(1.0, double(fm.averageCharWidth()) / kDesignCharWidth);
    int width = 2 * g->frameWidth();
    for (int c = 0; c < g->columnCount(); ++c) {
        int w = std::max(int(design[std::size_t(c)] * scale),
                         fm.horizontalAdvance(widest) + kCellPadding);
        for (int r = 0; r < g->rowCount(); ++r) {
            if (const QTableWidgetItem* item = g->item(r, c)) {
                w = std::max(w, fm.horizontalAdvance(item->text()) + kCellPadding);
            }
        }
        // Widths and heights are written only when they differ, so a refresh whose texts have not
        // changed leaves the geometry untouched.
        if (g->columnWidth(c) != w) {
            g->setColumnWidth(c, w);
        }
        width += w;
    }
    // Every row gets the same height: one line of the font plus 4 px.
    const int row_height = fm.height() + 4;
    int height = 2 * g->frameWidth();
    for (int r = 0; r < g->rowCount(); ++r) {
        if (g->rowHeight(r) != row_height) {
            g->setRowHeight(r, row_height);
        }
        height += row_height;
    }
    // The size is the sum of the columns or rows plus both frame edges, fixed, so every cell shows
    // whole with no scroll bars.
    if (g->size() != QSize(width, height)) {
        g->setFixedSize(width, height);
    }
}

// Writes a cell only when its text differs; a position without an item is left as it is.
void set_cell(QTableWidget* g, int col, int row, const std::string& text) {
    QTableWidgetItem* item = g->item(row, col);
    const QString t = QtText(text);
    if (item != nullptr && item->text() != t) {
        item->setText(t);
    }
}

// Unrecognised states return the window colour, so that buffer's inner square blends into the
// background.
QColor state_colour(std::int32_t state, const QColor& window) {
    switch (state) {
    case kBufWithChip:
        return Qt::blue;
    case kBufReady:
        return QColor(0x00, 0xFF, 0x00);
    case kBufBad:
        return Qt::red;
    default:
        return window;
    }
}

} // namespace

BufferGrid::BufferGrid(const Diagnostics& mes, QWidget* parent) : QWidget(parent), mes_(mes) {
    setObjectName("BufDG");
    setMinimumSize(200, 80);
}

// Splits the widget into 5 columns of width()/5 - 1 with a 1 px gap, and 4 equal rows. Example:
// 200 px wide gives 39 px columns, with the buffer cells starting at x = 40, 80, 120 and 160.
void BufferGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor window = palette().color(QPalette::Window);
    p.fillRect(rect(), window);
    const int colWidth = width() / 5 - 1;
    const int rowHeight = height() / 4;
    for (int row = 0; row < 4; ++row) {
        // The figure tables are read from index 1: chip row 0 uses entry 1 of BufStates and
        // BufCursorMarks.
        const int k = row + 1;
        const QRect chip(0, row * rowHeight, colWidth, rowHeight);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(chip.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   QtText(mes_.BufChipCell(row)));
        for (int col = 1; col <= 4; ++col) {
            const QRect cell((colWidth + 1) * col, row * rowHeight, colWidth, rowHeight);
            const auto b = static_cast<std::size_t>(col - 1);
            // A cursor mark first fills the whole cell black; the state colour then covers all but
            // a 4 px border, which stays as a black frame.
            if (mes_.BufCursorMarks[static_cast<std::size_t>(k)][b] == 1) {
                p.fillRect(cell, Qt::black);
            }
            p.fillRect(cell.adjusted(4, 4, -4, -4),
                       state_colour(mes_.BufStates[static_cast<std::size_t>(k)][b], window));
        }
    }
}

// Builds the layout, wires the buttons to the figures, subscribes to Changed and registers the
// figures with the hand-off. It then fills and sizes the window once.
TMesForm::TMesForm(LiveStation& live, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), live_(live),
      mes_(live.Counters, &live.Board, live.Base.LangList) {
    setObjectName("MesForm");
    auto* top = new QVBoxLayout(this);

    // The periods with the buffers and counters beside them, the I2C failures below, then the
    // change list, which takes what height is left.
    auto* middle = new QHBoxLayout;
    period_gb_ = new QGroupBox(this);
    period_gb_->setObjectName("PeriodGB");
    dg1_ = make_grid(period_gb_, "DG1", 9, 17);
    (new QVBoxLayout(period_gb_))->addWidget(dg1_);
    middle->addWidget(period_gb_);
    auto* side = new QVBoxLayout;
    buffers_gb_ = new QGroupBox(this);
    buffers_gb_->setObjectName("BuffersGB");
    buf_dg_ = new BufferGrid(mes_, buffers_gb_);
    (new QVBoxLayout(buffers_gb_))->addWidget(buf_dg_);
    side->addWidget(buffers_gb_, 1);
    auto* labels = new QVBoxLayout;
    label2_ = new QLabel(this);
    label2_->setObjectName("Label2");
    label1_ = new QLabel(QString::fromStdString(mes_.ErrorLabel()), this);
    label1_->setObjectName("Label1");
    unk_label_ = new QLabel(this);
    unk_label_->setObjectName("UnkLabel");
    sel_reset_label_ = new QLabel(this);
    sel_reset_label_->setObjectName("SelResetLabel");
    auto* errRow = new QHBoxLayout;
    errRow->addWidget(label2_);
    errRow->addWidget(label1_);
    labels->addLayout(errRow);
    labels->addWidget(unk_label_);
    labels->addWidget(sel_reset_label_);
    side->addLayout(labels);
    side->addStretch(1);
    middle->addLayout(side, 1);
    top->addLayout(middle);

    err_gb_ = new QGroupBox(this);
    err_gb_->setObjectName("ErrGB");
    dg2_ = make_grid(err_gb_, "DG2", 11, 5);
    auto* errors = new QHBoxLayout(err_gb_);
    errors->addWidget(dg2_);
    errors->addStretch(1);
    top->addWidget(err_gb_);

    regs_gb_ = new QGroupBox(this);
    regs_gb_->setObjectName("RegsGB");
    regs_memo_ = new QPlainTextEdit(regs_gb_);
    regs_memo_->setObjectName("RegsMemo");
    regs_memo_->setReadOnly(true);
    regs_memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    regs_memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    regs_memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The widget keeps at most one line more than kRegsMemoLimit; older lines drop off the top as
    // new ones are appended.
    regs_memo_->setMaximumBlockCount(static_cast<int>(kRegsMemoLimit) + 1);
    // The change list is at least 7 lines tall; fit_window opens the window at its minimum height,
    // so this is the height the list gets at first.
    regs_memo_->setMinimumHeight(7 * regs_memo_->fontMetrics().lineSpacing());
    auto* regsLayout = new QVBoxLayout(regs_gb_);
    regsLayout->addWidget(regs_memo_);
    auto* buttons = new QHBoxLayout;
    stop_btn_ = new QPushButton(regs_gb_);
    stop_btn_->setObjectName("StopBtn");
    stop_btn_->setCheckable(true);
    memo_reset_btn_ = new QPushButton(regs_gb_);
    memo_reset_btn_->setObjectName("MemoResetBtn");
    reset_btn_ = new QPushButton(this);
    reset_btn_->setObjectName("ResetBtn");
    buttons->addWidget(stop_btn_);
    buttons->addWidget(memo_reset_btn_);
    buttons->addStretch(1);
    buttons->addWidget(reset_btn_);
    regsLayout->addLayout(buttons);
    top->addWidget(regs_gb_, 1);

    QObject::connect(stop_btn_, &QPushButton::toggled, this,
                     [this](bool down) { mes_.StopBtnDown = down; });
    QObject::connect(memo_reset_btn_, &QPushButton::clicked, this,
                     [this] { mes_.MemoResetBtnClick(); });
    QObject::connect(reset_btn_, &QPushButton::clicked, this, [this] { mes_.ResetBtnClick(); });
    // Figure changes only schedule a refresh; the destructor clears this callback before it
    // withdraws the hand-off registration.
    mes_.Changed = [this] { schedule_refresh(); };
    live_.Handoff.SetMesForm(&mes_);
    Refresh();
    fit_window();
}

void TMesForm::fit_window() {
    // The grids' sizes are fixed by their cells; the window opens at the layout's width and its
    // smallest height, where the change list keeps a few lines.
    layout()->activate();
    // activate() brings the size hints up to date with the current contents before they are read.
    resize(sizeHint().width(), minimumSizeHint().height());
}

TMesForm::~TMesForm() {
    mes_.Changed = nullptr;
    // Unregisters only when the hand-off still holds these figures, leaving any other registration
    // in place.
    if (live_.Handoff.MesForm() == &mes_) {
        live_.Handoff.SetMesForm(nullptr);
    }
}

void TMesForm::showEvent(QShowEvent* e) {
    // Texts are set on every showing, so a language change made while the window was hidden
    // appears the next time it opens.
    setWindowTitle(LangText(live_.Base.LangList, kLineDiagnostics));
    reset_btn_->setText(LangText(live_.Base.LangList, kLineGeneralReset));
    label2_->setText(LangText(live_.Base.LangList, kLineFrameError));
    err_gb_->setTitle(LangText(live_.Base.LangList, kLineI2CErrors));
    regs_gb_->setTitle(LangText(live_.Base.LangList, kLineRegisterChanges));
    memo_reset_btn_->setText(LangText(live_.Base.LangList, kLineClear));
    stop_btn_->setText(LangText(live_.Base.LangList, kLineStop));
    period_gb_->setTitle(LangText(live_.Base.LangList, kLineFramePeriods));
    buffers_gb_->setTitle(LangText(live_.Base.LangList, kLineCaptureBuffers));
    if (!fitted_to_texts_) {
        // Opened at the size its texts need, once: later showings keep what the operator made.
        fitted_to_texts_ = true;
        // Refresh runs before fit_window so the grids are already sized to their current texts
        // when the layout's hints are taken.
        Refresh();
        fit_window();
    }
    // Visible is set before the base handler runs. The final Refresh picks up figures that changed
    // while the window was hidden, because schedule_refresh ignores notifications then.
    mes_.Visible = true;
    QDialog::showEvent(e);
    Refresh();
}

void TMesForm::hideEvent(QHideEvent* e) {
    mes_.Visible = false;
    QDialog::hideEvent(e);
}

void TMesForm::schedule_refresh() {
    // Drops the request when one is already pending or the window is hidden; a pending refresh
    // shows the newer figures too.
    if (refresh_pending_ || !isVisible()) {
        return;
    }
    refresh_pending_ = true;
    // The timer call has this form as its context object, so it does not run once the form is
    // gone.
    QTimer::singleShot(kRefreshMs, this, [this] {
        refresh_pending_ = false;
        Refresh();
    });
}

void TMesForm::sync_memo() {
    // A change in the clear counter means the list was emptied. The widget is cleared and the seen
    // count set back so every line now held counts as new. Example: 120 lines added in all and 50
    // held gives 70, so all 50 are appended.
    if (mes_.RegsClears() != memo_clears_seen_) {
        memo_clears_seen_ = mes_.RegsClears();
        regs_memo_->clear();
        memo_added_seen_ = mes_.RegsLinesAdded() - mes_.RegsMemo().size();
    }
    const std::uint64_t fresh = mes_.RegsLinesAdded() - memo_added_seen_;
    const auto& lines = mes_.RegsMemo();
    // Only the newest `fresh` lines are appended; if more were added than the list holds, all held
    // lines are appended. Example: 50 held and 3 new starts at index 47.
    const std::size_t from = fresh >= lines.size() ? 0 : lines.size() - fresh;
    for (std::size_t i = from; i < lines.size(); ++i) {
        regs_memo_->appendPlainText(QtText(lines[i]));
    }
    memo_added_seen_ = mes_.RegsLinesAdded();
}

// Cells and labels are written before the grids are fitted, because the column widths are measured
// from the texts just set.
void TMesForm::Refresh() {
    for (int col = 0; col < 9; ++col) {
        for (int row = 0; row < 17; ++row) {
            set_cell(dg1_, col, row, mes_.PeriodCell(col, row));
        }
    }
    for (int col = 0; col < 11; ++col) {
        for (int row = 0; row < 5; ++row) {
            set_cell(dg2_, col, row, mes_.ErrorCell(col, row));
        }
    }
    label1_->setText(QString::fromStdString(mes_.ErrorLabel()));
    unk_label_->setText(QtText(mes_.UnkLabel()));
    sel_reset_label_->setText(QtText(mes_.SelResetLabel()));
    fit_grid(dg1_, std::vector<int>(9, kPeriodColumn), QString(kWidestPeriod));
    std::vector<int> error_columns(11, kErrorColumn);
    error_columns[0] = kErrorTitleColumn;
    fit_grid(dg2_, error_columns, QString(kWidestCount));
    sync_memo();
    buf_dg_->update();
}

} // namespace station
