/*
 * Paints and drives the network settings dialog around an AdjNetModel that the form owns. The top
 * group holds the server port edit, two buttons, a column of lamps and a connection list; below it
 * is a hand-painted grid of remote stations. Every user action goes to the model first; the form
 * then rereads what it shows, such as the port edit state, lamp states and cell texts, and
 * repaints. Timer1 polls the model and copies its lamp states into the lamp widgets, while
 * ShowConnections refills the list when called. Closing saves through the model, and the dialog
 * stays open when saving fails.
 */
#include "ui/network/adj_net_form.h"

#include "base/language_lines.h"
#include "ui/common/cell_editor.h"
#include "ui/common/qt_text.h"
#include "ui/common/save_failure.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdlib>

namespace station {
namespace {

constexpr int kColumnWidth = AdjNetModel::kColumnWidth;
constexpr int kRowHeight = AdjNetModel::kRowHeight;
// The number of station columns the grid's fixed width leaves room for beside the label column.
constexpr int kVisibleStations = 7;

// Language line numbers passed to model_.Line; the lamps' captions take consecutive lines starting
// at kLineFirstLamp.
constexpr int kLineGroupThis = 124;
constexpr int kLineGroupRemote = 125;
constexpr int kLinePort = 126;
constexpr int kLineDisconnect = 127;
constexpr int kLineConnect = 128;
constexpr int kLineFirstLamp = 129;

// Red lamps and green lamps each have a full-brightness lit colour and a half-brightness unlit
// one.
QColor LampColour(AdjNetModel::Lamp lamp) {
    if (lamp.Red) {
        return lamp.Lit ? QColor(255, 0, 0) : QColor(128, 0, 0);
    }
    return lamp.Lit ? QColor(0, 255, 0) : QColor(0, 128, 0);
}

void PaintLamp(QPainter& p, const QRect& r, AdjNetModel::Lamp lamp) {
    // Draws a circle 4 px smaller than the rect's shorter side, centred in it. The 16 px lamp
    // widget passes a 15 px rect, which gives an 11 px circle.
    const int d = std::min(r.width(), r.height()) - 4;
    p.setPen(Qt::black);
    p.setBrush(LampColour(lamp));
    p.drawEllipse(QRect(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
}

} // namespace

NetLamp::NetLamp(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
}

void NetLamp::Set(AdjNetModel::Lamp lamp) {
    // Repaints only when the state changes, so the timer can set every lamp on each tick without
    // redrawing unchanged ones.
    if (!(lamp == lamp_)) {
        lamp_ = lamp;
        update();
    }
}

void NetLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PaintLamp(p, rect().adjusted(0, 0, -1, -1), lamp_);
}

AdjNetGrid::AdjNetGrid(AdjNetModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    setObjectName("DG1");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // Widths come from the font before the fixed size is computed from them. The size covers the
    // label column, kVisibleStations station columns, all rows and the horizontal scroll bar, plus
    // both frame edges.
    fit_cells();
    setFixedSize(label_width_ + kVisibleStations * column_width_ + 2 * frameWidth(),
                 AdjNetModel::kRows * row_height_ + horizontalScrollBar()->sizeHint().height() +
                     2 * frameWidth());
    update_scroll_range();
}

void AdjNetGrid::fit_cells() {
    const QFontMetrics fm(font());
    // The text's inset in its cell (paint_cell) and a pixel to spare.
    constexpr int kPadding = 4 + 2 + 1;
    // Returns the widest text of the given columns across all rows, plus padding.
    auto widest = [&](int first, int last) {
        int w = 0;
        for (int column = first; column <= last; ++column) {
            for (int row = 0; row < AdjNetModel::kRows; ++row) {
                w = std::max(w, fm.horizontalAdvance(QtText(model_.CellText(column, row))));
            }
        }
        return w + kPadding;
    };
    label_width_ = std::max(kColumnWidth, widest(0, 0));
    // Addresses are edited up to a full dotted quad.
    column_width_ = std::max({kColumnWidth, widest(1, AdjNetModel::kColumns - 1),
                              fm.horizontalAdvance("255.255.255.255") + kPadding});
    // Row height grows only when the font's line plus 1 px exceeds the model's minimum.
    row_height_ = std::max(kRowHeight, fm.height() + 1);
}

void AdjNetGrid::update_scroll_range() {
    // Counts the whole station columns that fit beside the labels, at least 1. The last scroll
    // value puts the final station column at the right edge: for example, with 20 station columns
    // and 7 shown, values run from 0 to 13.
    const int shown = std::max(1, (viewport()->width() - label_width_) / column_width_);
    horizontalScrollBar()->setRange(0, std::max(0, AdjNetModel::kColumns - 1 - shown));
    horizontalScrollBar()->setPageStep(shown);
}

void AdjNetGrid::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    update_scroll_range();
}

QRect AdjNetGrid::CellRect(int column, int row) const {
    if (column == 0) {
        return QRect(0, row * row_height_, label_width_, row_height_);
    }
    // Station columns shift left by the scroll value: column value+1 sits right after the label
    // column, and scrolled-off columns get an x left of it.
    const int x = label_width_ + (column - 1 - horizontalScrollBar()->value()) * column_width_;
    return QRect(x, row * row_height_, column_width_, row_height_);
}

std::pair<int, int> AdjNetGrid::CellAt(const QPoint& pos) const {
    if (pos.x() < 0 || pos.y() < 0) {
        return {-1, -1};
    }
    // Example: with 80 px labels and columns, scroll value 3 and x = 200, (200-80)/80 + 1 + 3
    // gives column 5.
    const int column = pos.x() < label_width_ ? 0
                                              : (pos.x() - label_width_) / column_width_ + 1 +
                                                    horizontalScrollBar()->value();
    const int row = pos.y() / row_height_;
    // Points left of or above the grid, or beyond the last column or row, return (-1, -1).
    if (column >= AdjNetModel::kColumns || row >= AdjNetModel::kRows) {
        return {-1, -1};
    }
    return {column, row};
}

void AdjNetGrid::paint_cell(QPainter& p, int column, int row, const QRect& r) const {
    const QRect inner = r.adjusted(0, 0, -1, -1);
    const QPalette& pal = palette();
    const bool fixed = column == 0 || row == 0;
    QColor background = pal.color(QPalette::Base);
    // The header row and column always use the button colour; port and address cells use it where
    // the model marks them fixed.
    if (fixed || ((row == AdjNetModel::kPortRow || row == AdjNetModel::kAddressRow) &&
                  model_.CellFixedColour(column, row))) {
        background = pal.color(QPalette::Button);
    }
    // A cell is highlighted only while it is both selected and still selectable.
    const bool selected =
        selected_ == std::make_pair(column, row) && model_.Selectable(column, row);
    p.fillRect(inner, selected ? pal.color(QPalette::Highlight) : background);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
    // Lamp cells show a lamp and no text.
    if (const std::optional<AdjNetModel::Lamp> lamp = model_.CellLamp(column, row)) {
        PaintLamp(p, inner.adjusted(1, 1, 0, 0), *lamp);
        return;
    }
    p.setPen(selected ? pal.color(QPalette::HighlightedText) : QColor(Qt::black));
    p.drawText(r.adjusted(4, 1, -2, 0), Qt::AlignLeft | Qt::AlignTop,
               QtText(model_.CellText(column, row)));
}

void AdjNetGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    const int first = horizontalScrollBar()->value() + 1;
    // The +1 includes the column cut off at the right edge; the label column is painted last in
    // each row.
    const int shown = (viewport()->width() - label_width_) / column_width_ + 1;
    for (int row = 0; row < AdjNetModel::kRows; ++row) {
        for (int column = first; column < AdjNetModel::kColumns && column < first + shown;
             ++column) {
            paint_cell(p, column, row, CellRect(column, row));
        }
        paint_cell(p, 0, row, CellRect(0, row));
    }
}

void AdjNetGrid::select(int column, int row) {
    // DG1SelectCell: other cells cannot be selected.
    if (!model_.Selectable(column, row)) {
        return;
    }
    selected_ = {column, row};
    const int value = horizontalScrollBar()->value();
    const int shown = horizontalScrollBar()->pageStep();
    // Scrolls just enough to bring the column into view: to the left edge when it lies before the
    // first shown column, to the right edge when it lies past the last. Example: value 3, page 7
    // and column 12 give value 5, showing columns 6 to 12.
    if (column - 1 < value) {
        horizontalScrollBar()->setValue(column - 1);
    } else if (column > value + shown) {
        horizontalScrollBar()->setValue(column - shown);
    }
    viewport()->update();
}

void AdjNetGrid::Edit() {
    // Any open editor is closed first, so at most one editor exists at a time.
    FinishEdit();
    const auto [column, row] = selected_;
    if (!model_.Selectable(column, row)) {
        return;
    }
    // Changes are written to editing_, the cell the editor opened on, rather than to whatever is
    // selected later.
    editing_ = selected_;
    // DG1SetEditText on every change, as it is typed.
    editor_ = OpenCellEditor(
        viewport(), "CellEditor", CellRect(column, row), QtText(model_.GetEditText(column, row)),
        [this](const QString& text) {
            model_.SetEditText(editing_.first, editing_.second, StationText(text));
        },
        [this] { FinishEdit(); });
}

void AdjNetGrid::FinishEdit() {
    // Focus and repaint follow only when CloseCellEditor returns true.
    if (CloseCellEditor(editor_)) {
        setFocus();
        viewport()->update();
    }
}

void AdjNetGrid::mousePressEvent(QMouseEvent* e) {
    // Closes any editor before the click moves the selection; clicks outside the cells give (-1,
    // -1).
    FinishEdit();
    const auto [column, row] = CellAt(e->position().toPoint());
    select(column, row);
}

void AdjNetGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const auto [column, row] = CellAt(e->position().toPoint());
    select(column, row);
    // Edits only when select accepted the cell; a double click on a cell the model does not allow
    // changes nothing.
    if (selected_ == std::make_pair(column, row)) {
        Edit();
    }
}

void AdjNetGrid::keyPressEvent(QKeyEvent* e) {
    const auto [column, row] = selected_;
    // GridCellKey receives the selected cell and callbacks to select and edit; keys it does not
    // take go on to the base class.
    if (GridCellKey(
            e->key(), column, row, [this](int c, int r) { select(c, r); }, [this] { Edit(); })) {
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

// Builds the layout with texts from the model's language lines, connects the port edit and
// buttons, and sets Timer1's interval; the timer starts only in FormShow.
TAdjNetForm::TAdjNetForm(const BaseState& base, SettingsState& settings, bool& networkOn,
                         RemStations& links, ServerSocketPort& server, QWidget* parent)
    : SettingsForm(parent,
                   Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      model_(base, settings, networkOn, links, server) {
    setObjectName("AdjNetForm");
    setWindowTitle(QtText(model_.Caption()));
    auto text = [this](int line) { return QtText(model_.Line(line)); };
    auto* column = new QVBoxLayout(this);

    auto* group1 = new QGroupBox(text(kLineGroupThis), this);
    group1->setObjectName("GroupBox1");
    auto* g1 = new QHBoxLayout(group1);
    auto* controls = new QGridLayout;
    auto* label1 = new QLabel(text(kLinePort), group1);
    label1->setObjectName("Label1");
    port_edit_ = new QLineEdit(group1);
    port_edit_->setObjectName("ServerPortEdit");
    port_edit_->setFixedWidth(70);
    // Key presses on the port edit pass through eventFilter first, where the model may refuse a
    // character.
    port_edit_->installEventFilter(this);
    QObject::connect(port_edit_, &QLineEdit::textEdited, this,
                     [this](const QString& t) { port_edited(t); });
    controls->addWidget(label1, 0, 0);
    controls->addWidget(port_edit_, 0, 1);
    button1_ = new QPushButton(text(kLineDisconnect), group1);
    button1_->setObjectName("Button1");
    button2_ = new QPushButton(text(kLineConnect), group1);
    button2_->setObjectName("Button2");
    controls->addWidget(button1_, 1, 0, 1, 2);
    controls->addWidget(button2_, 2, 0, 1, 2);
    // After either button, the port edit's enabled state is reread, any open cell editor is
    // closed, and the grid is repainted from the model.
    QObject::connect(button1_, &QPushButton::clicked, this, [this] {
        model_.Button1Click();
        show_port_edit_state();
        grid_->FinishEdit();
        grid_->viewport()->update();
    });
    QObject::connect(button2_, &QPushButton::clicked, this, [this] {
        model_.Button2Click();
        show_port_edit_state();
        grid_->FinishEdit();
        grid_->viewport()->update();
    });
    for (int i = 0; i < AdjNetModel::kLamps; ++i) {
        auto* lamp = new NetLamp(group1);
        lamp->setObjectName(QString("c%1").arg(i + 1));
        // The error lamp starts in a different state from the others; Timer1Timer later copies the
        // model's lamps.
        lamp->Set({false, i == AdjNetModel::kErrorLamp});
        auto* caption = new QLabel(text(kLineFirstLamp + i), group1);
        caption->setObjectName(QString("Label%1").arg(i + 2));
        controls->addWidget(lamp, 3 + i, 0, Qt::AlignRight);
        controls->addWidget(caption, 3 + i, 1);
        lamps_[static_cast<std::size_t>(i)] = lamp;
    }
    controls->setRowStretch(3 + AdjNetModel::kLamps, 1);
    g1->addLayout(controls);
    scroll_box_ = new QScrollArea(group1);
    scroll_box_->setObjectName("ScrollBox1");
    scroll_box_->setMinimumSize(360, 170);
    memo_ = new QPlainTextEdit;
    memo_->setObjectName("ServerConnectionsMemo");
    memo_->setReadOnly(true);
    // The list's own scroll bars are off; fit_memo sizes it and ScrollBox1 scrolls it.
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_box_->setWidget(memo_);
    g1->addWidget(scroll_box_, 1);
    column->addWidget(group1);

    auto* group2 = new QGroupBox(text(kLineGroupRemote), this);
    group2->setObjectName("GroupBox2");
    auto* g2 = new QVBoxLayout(group2);
    grid_ = new AdjNetGrid(model_, group2);
    g2->addWidget(grid_);
    column->addWidget(group2);
    // The dialog takes its layout's size and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);

    timer1_.setInterval(AdjNetModel::kTimerMs);
    QObject::connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TAdjNetForm::~TAdjNetForm() {
    RunDestroyActions();
}

void TAdjNetForm::FormShow() {
    // The model's FormShow runs first, so the port text and edit state read after it are current.
    model_.FormShow();
    // Set without the edit rule: textEdited does not fire for it.
    port_edit_->setText(QString::fromStdString(model_.PortEditText()));
    show_port_edit_state();
    fit_memo(0);
    timer1_.start();
}

void TAdjNetForm::show_port_edit_state() {
    const bool on = model_.PortEditEnabled();
    port_edit_->setEnabled(on);
    QPalette pal = port_edit_->palette();
    // A disabled port edit shows the button colour in both the active and the disabled palette
    // groups.
    pal.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Button));
    pal.setColor(QPalette::Disabled, QPalette::Base, palette().color(QPalette::Button));
    port_edit_->setPalette(pal);
}

bool TAdjNetForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == port_edit_ && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Backspace always reaches the edit unfiltered.
        if (key->key() == Qt::Key_Backspace) {
            return false;
        }
        const QString typed = key->text();
        // Keys without a character (arrows, Delete, Tab) are not key presses here.
        if (typed.size() == 1 && typed[0].unicode() != '\t' && typed[0].unicode() != 0x1B) {
            const ushort code = typed[0].unicode();
            // Characters outside 7-bit ASCII reach the model as '\x7F'.
            const char c = code < 0x80 ? static_cast<char>(code) : '\x7F';
            if (!model_.ServerPortEditKeyPress(c)) {
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TAdjNetForm::port_edited(const QString& text) {
    // The model returns the text the edit should show; when it differs, it replaces the edit's
    // text and moves the cursor to the end. setText does not emit textEdited, so this does not
    // recurse.
    const std::string shown = model_.ServerPortEditChange(StationText(text));
    if (QString::fromStdString(shown) != text) {
        port_edit_->setText(QString::fromStdString(shown));
        port_edit_->setCursorPosition(static_cast<int>(shown.size()));
    }
}

void TAdjNetForm::Timer1Timer() {
    // The model's tick runs first; the lamps and grid then show its new state.
    model_.Timer1Timer();
    for (int i = 0; i < AdjNetModel::kLamps; ++i) {
        lamps_[static_cast<std::size_t>(i)]->Set(model_.Lamps()[static_cast<std::size_t>(i)]);
    }
    grid_->viewport()->update();
}

void TAdjNetForm::ShowConnections() {
    QStringList lines;
    for (const std::string& line : model_.ConnectionLines()) {
        lines << QtText(line);
    }
    memo_->setPlainText(lines.join('\n'));
    // The list is resized to its line count each time it is refilled.
    fit_memo(static_cast<int>(lines.size()));
}

void TAdjNetForm::fit_memo(int lines) {
    // (lines + 1) x twice the font's height, at least the box's client height; as wide as the
    // box, less the vertical scroll bar when the memo is taller.
    const QRect client = scroll_box_->contentsRect();
    const int per_line = std::abs(2 * QFontMetrics(memo_->font()).height());
    // Example: a 13 px font gives 26 px per line. Five lines need 156 px, so a 170 px client
    // height stays at 170 with no bar; 8 lines need 234 px, and the width then loses the scroll
    // bar's width.
    const int height = std::max((lines + 1) * per_line, client.height());
    const int bar =
        height > client.height() ? scroll_box_->verticalScrollBar()->sizeHint().width() : 0;
    memo_->setFixedSize(client.width() - bar, height);
}

void TAdjNetForm::closeEvent(QCloseEvent* e) {
    // A failed save is reported and the close ignored, keeping the dialog open; FormClose and
    // stopping the timer run only after a successful save.
    if (!model_.Save()) {
        TellNotSaved(model_.Lang(), kLineNetIniNotSaved, model_.Caption());
        e->ignore();
        return;
    }
    model_.FormClose();
    timer1_.stop();
    e->accept();
}

void TAdjNetForm::FormDestroy() {
    // The timer stops before the model's teardown so no tick runs during it; a failed save is
    // reported through TellNotSavedLater.
    timer1_.stop();
    if (!model_.FormDestroy()) {
        TellNotSavedLater(model_.Lang(), kLineNetIniNotSaved, model_.Caption());
    }
}

} // namespace station
