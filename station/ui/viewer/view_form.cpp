/*
 * Connects the recording viewer's widgets to a ViewModel. build creates the menus, the left
 * column, the picture panel and the bottom strip, and wires most signals and filtered mouse events
 * to model handlers through run, which calls the handler and then Sync. Sync is the one path from
 * model to screen: it starts or stops the timers from the model's timer states, repaints the
 * picture only when the image revision changes, and copies visibility, texts, picker values and
 * enabled states. The filling_ flag is shared by fill_filters, Sync and the list and picker
 * handlers, so values the form writes into controls are not echoed back to the model.
 */
#include "view_form.h"

#include "base/language_lines.h"
#include "base/message_boxes.h"
#include "ui/common/qt_text.h"
#include "viewer/view_time.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace station;

namespace {

// Language lines of the form.
constexpr int kLinePlaybackSettings = 100;
constexpr int kLinePrint = 114;
constexpr int kLinePrinterSetup = 115;
constexpr int kLineSaveBmp = 116;
constexpr int kLineSaveJpeg = 117;
constexpr int kLineRequestHint = 119;
constexpr int kLineSystemHint = 120;
constexpr int kLineZoomInHint = 121;
constexpr int kLineZoomOutHint = 122;
constexpr int kLineRemBtnHint = 167;
constexpr int kLineAlarmHint = 169;
constexpr int kLineSystemGroup = 170;
constexpr int kLineAlarmTitle = 172;
constexpr int kLineRequestTitle = 173;
constexpr int kLineSystemTitle = 174;
constexpr int kLineZoomGroup = 178;
constexpr int kLineFilterGroup = 179;
constexpr int kLineSearchGroup = 197;
constexpr int kLineSearchHint = 198;
constexpr int kLineNotShown = 256;
constexpr int kLineViewerCaption = 24;
constexpr int kLineFileMenu = 257;

// One bottom-strip button: the object name that Button() later finds it by, the glyph shown on it,
// and the language line of its tool tip.
struct ButtonDef {
    const char* name;
    const char* glyph;
    int hint;
};
// The table order is the left-to-right order in the strip. Sync walks this table to enable or
// disable every button except CLRBut and StopBut.
constexpr ButtonDef kButtons[] = {
    {"CLRBut", "X", 104},   {"LRewBut", "|<", 105}, {"L1But", "<|", 107}, {"LRevBut", "<<", 108},
    {"StopBut", "[]", 109}, {"RRevBut", ">>", 110}, {"R1But", "|>", 111}, {"RRewBut", ">|", 113},
};

// Label1's text colour whenever the model does not ask for red.
QColor Lime() {
    return QColor(0x00, 0xFF, 0x00);
}

} // namespace

// Builds no widgets and leaves model_ null, so run, Sync, showEvent, hideEvent and eventFilter all
// return early or fall through to QWidget.
TViewForm::TViewForm(QWidget* parent) : QWidget(parent) {
    setObjectName("ViewForm");
}

// Keeps a pointer to the model and does not own it. The destructor still writes model_->Changed,
// so the model must be alive when this form is destroyed.
TViewForm::TViewForm(ViewModel& model, ViewMenuHooks hooks, QWidget* parent)
    : QWidget(parent), model_(&model), hooks_(std::move(hooks)) {
    setObjectName("ViewForm");
    build();
    // One QTimer for each ViewTimer value. Each timeout calls the model's Tick for that timer and
    // then repaints. Sync alone decides when each timer is started or stopped.
    for (int i = 0; i < kViewTimerCount; ++i) {
        const auto t = static_cast<ViewTimer>(i);
        // Never early: the request time-out is 10 s at the least.
        timers_[std::size_t(i)].setTimerType(Qt::PreciseTimer);
        connect(&timers_[std::size_t(i)], &QTimer::timeout, this,
                [this, t] { run([t](ViewModel& m) { m.Tick(t); }); });
    }
    // Set here so the clear button matches the model before the first Sync, which only happens
    // once a handler runs or the model reports a change.
    Button("CLRBut")->setEnabled(model_->Controls.CLRButEnabled);
    // From now on, every change the model reports repaints the form. This replaces any callback
    // the model held before.
    model_->Changed = [this] { Sync(); };
}

TViewForm::~TViewForm() {
    // Detaching the callback keeps the model from calling Sync on a destroyed form.
    if (model_ != nullptr) {
        model_->Changed = nullptr;
    }
}

// Runs only from the model-bound constructor. Static texts are read from the language list once
// here. Later, only the window title, SearchLabel, Label1 and Label5 get their text again, in
// showEvent and Sync.
void TViewForm::build() {
    const LanguageList& lang = model_->Lang();
    resize(900, 640);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    auto* menu = new QMenuBar(this);
    outer->setMenuBar(menu);
    QMenu* file = menu->addMenu(LangText(lang, kLineFileMenu));
    // item adds one action named for later lookup through MenuItem and binds it to a ViewMenuHooks
    // member. If that hook is empty, the action does nothing.
    const auto item = [this](QMenu* m, const char* name, int line,
                             std::function<void()> ViewMenuHooks::*hook) {
        QAction* a = m->addAction(LangText(model_->Lang(), line));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, hook] {
            // Print and export take the picture on the screen only.
            const bool needsPicture = hook != &ViewMenuHooks::AdjPlayMenuClick &&
                                      hook != &ViewMenuHooks::AdjPrintMenuClick;
            // Print, Save BMP and Save JPEG are ignored while Image1 is hidden. Printer setup and
            // playback settings reach their hooks whether or not the picture is visible.
            if (needsPicture && !model_->Controls.Image1Visible) {
                return;
            }
            if (const auto& f = hooks_.*hook) {
                f();
            }
        });
    };
    item(file, "PrintMenu", kLinePrint, &ViewMenuHooks::PrintMenuClick);
    item(file, "AdjPrintMenu", kLinePrinterSetup, &ViewMenuHooks::AdjPrintMenuClick);
    item(file, "SaveBMPMenu", kLineSaveBmp, &ViewMenuHooks::SaveBMPMenuClick);
    item(file, "SaveJPGMenu", kLineSaveJpeg, &ViewMenuHooks::SaveJPGMenuClick);
    QMenu* settings = menu->addMenu(LangText(lang, kLineSettings));
    item(settings, "AdjPlayMenu", kLinePlaybackSettings, &ViewMenuHooks::AdjPlayMenuClick);

    auto* body = new QHBoxLayout();
    outer->addLayout(body, 1);
    auto* left = new QVBoxLayout();
    body->addLayout(left);

    auto* zoom = new QGroupBox(LangText(lang, kLineZoomGroup), this);
    zoom->setObjectName("ZoomBox");
    auto* zl = new QHBoxLayout(zoom);
    zoom_in_ = new QPushButton("+", zoom);
    zoom_in_->setObjectName("ZoomInBtn");
    zoom_in_->setToolTip(LangText(lang, kLineZoomInHint));
    zoom_out_ = new QPushButton("-", zoom);
    zoom_out_->setObjectName("ZoomOutBtn");
    zoom_out_->setToolTip(LangText(lang, kLineZoomOutHint));
    zl->addWidget(zoom_in_);
    zl->addWidget(zoom_out_);
    // Each zoom button sends separate calls on press and on release, so the model sees both ends
    // of a press.
    connect(zoom_in_, &QPushButton::pressed, this,
            [this] { run([](ViewModel& m) { m.ZoomInBtnDown(); }); });
    connect(zoom_in_, &QPushButton::released, this,
            [this] { run([](ViewModel& m) { m.ZoomInBtnUp(); }); });
    connect(zoom_out_, &QPushButton::pressed, this,
            [this] { run([](ViewModel& m) { m.ZoomOutBtnDown(); }); });
    connect(zoom_out_, &QPushButton::released, this,
            [this] { run([](ViewModel& m) { m.ZoomOutBtnUp(); }); });
    left->addWidget(zoom);

    auto* filter = new QGroupBox(LangText(lang, kLineFilterGroup), this);
    auto* fl = new QVBoxLayout(filter);
    // One row per filter list: its FilterList slot, the object name, and the language lines of its
    // title and tool tip.
    const struct {
        FilterList list;
        const char* name;
        int title;
        int hint;
    } lists[] = {{FilterList::Alarm, "AlarmFiltrBox", kLineAlarmTitle, kLineAlarmHint},
                 {FilterList::Request, "RequestFiltrBox", kLineRequestTitle, kLineRequestHint},
                 {FilterList::System, "SystemFiltrBox", kLineSystemTitle, kLineSystemHint}};
    for (const auto& l : lists) {
        fl->addWidget(new QLabel(LangText(lang, l.title), filter));
        auto* box = new QListWidget(filter);
        box->setObjectName(l.name);
        box->setToolTip(LangText(lang, l.hint));
        box->setMaximumHeight(110);
        // Indexed by the FilterList value, so these values must stay within the three slots of
        // filters_, which FilterBox and Sync read.
        filters_[static_cast<std::size_t>(l.list)] = box;
        fl->addWidget(box);
        const FilterList which = l.list;
        // itemChanged also fires when fill_filters creates and checks items. filling_ keeps those
        // changes from being reported as operator clicks.
        connect(box, &QListWidget::itemChanged, this, [this, which] {
            if (!filling_) {
                filter_clicked(which);
            }
        });
    }
    left->addWidget(filter);

    auto* system = new QGroupBox(LangText(lang, kLineSystemGroup), this);
    auto* sl = new QHBoxLayout(system);
    rem_btn_ = new QPushButton("<>", system);
    rem_btn_->setObjectName("RemBtn");
    rem_btn_->setToolTip(LangText(lang, kLineRemBtnHint));
    // RemBtn presses are taken in eventFilter instead of through clicked, so the model learns
    // which mouse button was used.
    rem_btn_->installEventFilter(this);
    label5_ = new QLabel(system);
    label5_->setObjectName("Label5");
    sl->addWidget(rem_btn_);
    sl->addWidget(label5_, 1);
    left->addWidget(system);

    search_box_ = new QGroupBox(LangText(lang, kLineSearchGroup), this);
    search_box_->setObjectName("SearchBox");
    search_box_->setToolTip(LangText(lang, kLineSearchHint));
    auto* ql = new QVBoxLayout(search_box_);
    dtp2_ = new QDateEdit(search_box_);
    dtp2_->setObjectName("DTP2");
    dtp2_->setDisplayFormat("dd.MM.yyyy");
    dtp2_->setDateRange(QDate(1900, 1, 1), QDate(9999, 12, 31));
    dtp1_ = new QTimeEdit(search_box_);
    dtp1_->setObjectName("DTP1");
    dtp1_->setDisplayFormat("H:mm:ss");
    auto* search = new QPushButton(LangText(lang, kLineSearchGroup), search_box_);
    search->setObjectName("SearchBtn");
    ql->addWidget(dtp2_);
    ql->addWidget(dtp1_);
    ql->addWidget(search);
    // The picker handlers write into the model without repainting. Sync sets filling_ while it
    // writes the pickers, so these handlers skip its own changes.
    connect(dtp2_, &QDateEdit::dateChanged, this, [this] { pickers_edited(); });
    connect(dtp1_, &QTimeEdit::timeChanged, this, [this] { pickers_edited(); });
    connect(search, &QPushButton::clicked, this,
            [this] { run([](ViewModel& m) { m.SearchBtnClick(); }); });
    left->addWidget(search_box_);
    left->addStretch(1);

    panel2_ = new QWidget(this);
    panel2_->setObjectName("Panel2");
    panel2_->setAutoFillBackground(true);
    QPalette black = panel2_->palette();
    black.setColor(QPalette::Window, Qt::black);
    panel2_->setPalette(black);
    // Resize events of Panel2 and presses on Image1 are caught in eventFilter.
    panel2_->installEventFilter(this);
    image1_ = new QLabel(panel2_);
    image1_->setObjectName("Image1");
    // The pixmap is stretched to whatever geometry Sync gives Image1 from the model.
    image1_->setScaledContents(true);
    image1_->installEventFilter(this);
    body->addWidget(panel2_, 1);

    auto* strip = new QVBoxLayout();
    outer->addLayout(strip);
    pb1_ = new QProgressBar(this);
    pb1_->setObjectName("PB1");
    pb1_->setRange(0, kPB1Max);
    pb1_->setTextVisible(false);
    pb1_->setMaximumHeight(12);
    // Presses on the bar reach the model as an x position together with the bar's width.
    pb1_->installEventFilter(this);
    strip->addWidget(pb1_);
    auto* row = new QHBoxLayout();
    strip->addLayout(row);
    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    label1_->setAutoFillBackground(true);
    QPalette caption = label1_->palette();
    caption.setColor(QPalette::Window, Qt::black);
    label1_->setPalette(caption);
    label1_->setMinimumWidth(260);
    search_label_ = new QLabel(this);
    search_label_->setObjectName("SearchLabel");
    QPalette red = search_label_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    search_label_->setPalette(red);
    row->addWidget(label1_);
    row->addWidget(search_label_);
    row->addStretch(1);
    for (const ButtonDef& b : kButtons) {
        auto* button = new QPushButton(b.glyph, this);
        button->setObjectName(b.name);
        button->setToolTip(LangText(lang, b.hint));
        button->setFixedWidth(40);
        row->addWidget(button);
    }
    // click binds a strip button to a ViewModel member, run through run so each press repaints.
    const auto click = [this](const char* name, void (ViewModel::*handler)()) {
        connect(Button(name), &QPushButton::clicked, this,
                [this, handler] { run([handler](ViewModel& m) { (m.*handler)(); }); });
    };
    // CLRBut goes through CLRButClick rather than straight to the model because it may have to ask
    // the operator first.
    connect(Button("CLRBut"), &QPushButton::clicked, this, [this] { CLRButClick(); });
    click("LRewBut", &ViewModel::LRewButClick);
    click("L1But", &ViewModel::L1ButClick);
    click("LRevBut", &ViewModel::LRevButClick);
    click("StopBut", &ViewModel::StopButClick);
    click("RRevBut", &ViewModel::RRevButClick);
    click("R1But", &ViewModel::R1ButClick);
    click("RRewBut", &ViewModel::RRewButClick);
}

// findChild looks the button up by object name, so a name that is not in kButtons yields null.
QPushButton* TViewForm::Button(const char* name) const {
    return findChild<QPushButton*>(name);
}

QListWidget* TViewForm::FilterBox(FilterList list) const {
    return filters_[static_cast<std::size_t>(list)];
}

QAction* TViewForm::MenuItem(const char* name) const {
    return findChild<QAction*>(name);
}

// Rebuilds all three lists from the model. An item is checked only if the check vector has an
// entry at its index and that entry is true, so a shorter vector leaves the remaining items
// unchecked.
void TViewForm::fill_filters() {
    filling_ = true;
    for (FilterList list : {FilterList::Alarm, FilterList::Request, FilterList::System}) {
        QListWidget* box = FilterBox(list);
        box->clear();
        const std::vector<std::string> items = model_->FilterItems(list);
        const std::vector<bool> checks = model_->FilterChecks(list);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto* it = new QListWidgetItem(QtText(items[i]), box);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            it->setCheckState(i < checks.size() && checks[i] ? Qt::Checked : Qt::Unchecked);
        }
    }
    filling_ = false;
}

// Sends the whole check state of one list, not just the item that changed. For example, three
// items with only the second checked send {false, true, false}.
void TViewForm::filter_clicked(FilterList list) {
    QListWidget* box = FilterBox(list);
    std::vector<bool> checks;
    for (int i = 0; i < box->count(); ++i) {
        checks.push_back(box->item(i)->checkState() == Qt::Checked);
    }
    run([&](ViewModel& m) { m.FiltrBoxClickCheck(list, checks); });
}

// The model gets the date as a day count from DaysOf and the time as a fraction of a day: 06:00:00
// is 21600000 ms, which gives 0.25.
void TViewForm::pickers_edited() {
    if (filling_ || model_ == nullptr) {
        return;
    }
    const QDate d = dtp2_->date();
    model_->SetDTP2Date(DaysOf(d.year(), d.month(), d.day()));
    model_->SetDTP1Time(dtp1_->time().msecsSinceStartOfDay() / 86400000.0);
}

void TViewForm::CLRButClick() {
    if (model_ == nullptr) {
        return;
    }
    // A true result means the model dealt with the press itself, so only a repaint is needed.
    // Otherwise the operator must confirm before the archive is cleared.
    if (model_->CLRButClick()) {
        Sync();
        return;
    }
    const std::string question = model_->ClearQuestion();
    const std::string caption = model_->ClearCaption();
    // Watches whether the form survives the message box's own event loop.
    QPointer<TViewForm> self(this);
    const int answer =
        StationMessageBox(nullptr, question.c_str(), caption.c_str(), MB_OKCANCEL | MB_SYSTEMMODAL);
    // The box ran its own messages: the viewer may have been hidden or freed meanwhile.
    if (!self || !isVisible() || answer != IDOK) {
        return;
    }
    // Reached only when the form still exists, is still visible and the operator chose OK.
    run([](ViewModel& m) { m.ClearArchive(); });
}

void TViewForm::Sync() {
    if (model_ == nullptr) {
        return;
    }
    const ViewModel& m = *model_;
    const ViewControls& c = m.Controls;
    // A running timer restarts when the model's Armed count differs from the one it was started
    // for, when the interval changed, or when it is not active. For example, Armed 3 against a
    // stored 2 restarts it even at the same interval, which resets its countdown.
    for (int i = 0; i < kViewTimerCount; ++i) {
        const ViewTimerState& s = m.Timer(static_cast<ViewTimer>(i));
        QTimer& t = timers_[std::size_t(i)];
        std::uint64_t& armed = armed_[std::size_t(i)];
        if (!s.On) {
            t.stop();
            // The count is stored even while the timer is off, but switching it on again still
            // starts it because isActive is then false.
            armed = s.Armed;
            continue;
        }
        if (armed != s.Armed || t.interval() != s.Interval || !t.isActive()) {
            t.start(s.Interval);
            armed = s.Armed;
        }
    }
    // shown_revision_ starts at the largest uint64, so the first Sync paints the picture unless
    // the model's revision happens to be that same value.
    if (m.ImageRevision != shown_revision_) {
        shown_revision_ = m.ImageRevision;
        const archive::Picture& p = m.Image;
        if (p.width > 0 && p.height > 0) {
            // Pixels are packed BGR at three bytes each, with no row padding. The QImage only
            // borrows the model's buffer, so copy makes the pixmap independent of it.
            const QImage image(p.bgr.data(), p.width, p.height, p.width * 3, QImage::Format_BGR888);
            image1_->setPixmap(QPixmap::fromImage(image.copy()));
        } else {
            image1_->setPixmap(QPixmap());
        }
    }
    image1_->setGeometry(c.Image1.Left, c.Image1.Top, c.Image1.Width, c.Image1.Height);
    image1_->setVisible(c.Image1Visible);
    label1_->setVisible(c.Label1Visible);
    label1_->setText(QtText(c.Label1Text));
    QPalette caption = label1_->palette();
    caption.setColor(QPalette::WindowText, c.Label1Red ? QColor(Qt::red) : Lime());
    label1_->setPalette(caption);
    search_label_->setVisible(c.SearchLabelVisible);
    search_label_->setText(LangText(m.Lang(), c.ArchiveEmpty ? kLineArchiveEmpty : kLineNotShown));
    pb1_->setVisible(c.PB1Visible);
    pb1_->setValue(c.PB1Position);
    search_box_->setVisible(c.SearchBoxVisible);
    label5_->setText(QtText(m.Label5Text()));
    {
        // Guards the picker writes so that dateChanged and timeChanged do not send these values
        // back to the model.
        filling_ = true;
        const CivilTime d = CivilOf(c.DTP2Date);
        // DTP1Time is a day fraction like the one pickers_edited stores. Added to kPickerFirstDay,
        // it can go through CivilOf to give hours, minutes, seconds and milliseconds.
        const CivilTime t = CivilOf(kPickerFirstDay + c.DTP1Time);
        dtp2_->setDate(QDate(d.year, d.month, d.day));
        dtp1_->setTime(QTime(t.hour, t.minute, t.second, t.millisecond));
        filling_ = false;
    }
    // While playing, the filters, the stepping buttons, the print and save menu items, the
    // progress bar, RemBtn and the search box are disabled. StopBut is left as it is, and CLRBut
    // follows the model's own flag.
    const bool on = !c.Playing;
    for (QListWidget* box : filters_) {
        box->setEnabled(on);
    }
    for (const ButtonDef& b : kButtons) {
        if (std::string_view(b.name) != "CLRBut" && std::string_view(b.name) != "StopBut") {
            Button(b.name)->setEnabled(on);
        }
    }
    Button("CLRBut")->setEnabled(c.CLRButEnabled);
    for (const char* name : {"PrintMenu", "AdjPrintMenu", "SaveBMPMenu", "SaveJPGMenu"}) {
        MenuItem(name)->setEnabled(on);
    }
    pb1_->setEnabled(on);
    rem_btn_->setEnabled(on);
    search_box_->setEnabled(on);
}

void TViewForm::SetClearAllowed(bool allowed) {
    run([allowed](ViewModel& m) { m.SetClearAllowed(allowed); });
}

void station::HideViewer(TViewForm* viewer) {
    // A null or already hidden viewer is left alone.
    if (viewer != nullptr && viewer->isVisible()) {
        viewer->hide();
    }
}

void TViewForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous shows, such as restoring the window, skip the refill. Panel2Resize runs before
    // FormShow so the model already knows the panel size.
    if (model_ == nullptr || e->spontaneous()) {
        return;
    }
    setWindowTitle(LangText(model_->Lang(), kLineViewerCaption));
    fill_filters();
    model_->Panel2Resize(panel2_->width(), panel2_->height());
    run([](ViewModel& m) { m.FormShow(); });
}

void TViewForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Only hides made by the program reach the model's FormHide.
    if (e->spontaneous()) {
        return;
    }
    run([](ViewModel& m) { m.FormHide(); });
}

bool TViewForm::eventFilter(QObject* watched, QEvent* event) {
    if (model_ == nullptr) {
        return QWidget::eventFilter(watched, event);
    }
    // The resize is passed to the model but not consumed.
    if (watched == panel2_ && event->type() == QEvent::Resize) {
        run([this](ViewModel& m) { m.Panel2Resize(panel2_->width(), panel2_->height()); });
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const QPoint at = me->position().toPoint();
        // Returning true consumes the press, so the watched widget never sees it.
        if (watched == image1_) {
            run([at](ViewModel& m) { m.Image1Click(at.x(), at.y()); });
            return true;
        }
        // A press on a disabled bar or RemBtn is not consumed and falls through to Qt's default
        // handling.
        if (watched == pb1_ && pb1_->isEnabled()) {
            const int width = pb1_->width();
            run([at, width](ViewModel& m) { m.PB1MouseDown(at.x(), width); });
            return true;
        }
        if (watched == rem_btn_ && rem_btn_->isEnabled()) {
            // Any button other than left or right is reported as Other.
            const RemButton button = me->button() == Qt::LeftButton    ? RemButton::Left
                                     : me->button() == Qt::RightButton ? RemButton::Right
                                                                       : RemButton::Other;
            run([button](ViewModel& m) { m.RemBtnMouseDown(button); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
