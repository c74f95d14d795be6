/*
 * Builds a four-tab settings dialog for a camera's detection, alarm, network and picture options,
 * and keeps it in step with an AdjFoundModel that holds all of the state. Every user action on a
 * widget is passed to the model, and then render() copies the model's AdjFoundControls back into
 * every widget with signals blocked, so that refreshing never triggers the handlers again. The
 * widget builders record each control in the checks_, bars_, bar_labels_ and edits_ tables that
 * render() walks. FormShow() must run before the dialog is used: it fills the texts, starts the
 * model and starts a timer that refreshes the point count. OK and Cancel both hand off to the
 * model, stop the timer and close the dialog.
 */
#include "adj_found_form.h"

#include "camera/adj_found_lines.h"
#include "ui/common/button_pictures.h"
#include "ui/common/ok_cancel_row.h"
#include "ui/common/qt_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

#include <algorithm>

namespace station {

namespace L = adj_found_lines;

namespace {

// Period of the point-count refresh in milliseconds, so the label updates ten times a second.
constexpr int kTimerMs = 100;
// Minimum width in pixels for every scroll bar built by bar(), which keeps short ranges usable.
constexpr int kBarWidth = 180;
constexpr std::array<const char*, 6> kEditNames{"OutputPinEd",       "StateEd",
                                                "AlarmOutputTimeEd", "AlarmInputNumberEd",
                                                "AlarmInputStateEd", "MinimizeTimeEd"};

// Maps a scroll bar to the control value it shows. The sigma bar reads SigmaPos, so its position
// need not equal the factor that the model formats for its label.
int bar_value(AdjFoundModel::Bar b, const AdjFoundControls& c) {
    using Bar = AdjFoundModel::Bar;
    switch (b) {
    case Bar::PointStep:
        return c.PointStep;
    case Bar::Threshold:
        return c.Threshold;
    case Bar::SigmaFactor:
        return c.SigmaPos;
    case Bar::ObjectSize:
        return c.ObjectSize;
    case Bar::ObjectPoints:
        return c.ObjectPoints;
    case Bar::FindFrames:
        return c.FindFrames;
    case Bar::WriteInterval:
        return c.WriteInterval;
    case Bar::WriteQuality:
        return c.WriteQuality;
    case Bar::NetQuality:
        return c.NetQuality;
    case Bar::Bright:
        return c.Bright;
    case Bar::Contr:
        return c.Contr;
    case Bar::Sat:
        return c.Sat;
    case Bar::Hue:
        return c.Hue;
    }
    // Reached only for a value outside the enumerators, and then the bar is put at 0.
    return 0;
}

bool check_value(AdjFoundModel::Check k, const AdjFoundControls& c) {
    using Check = AdjFoundModel::Check;
    switch (k) {
    case Check::ShowPoints:
        return c.ShowPoints;
    case Check::ShowZone:
        return c.ShowZone;
    case Check::ShowObject:
        return c.ShowObject;
    case Check::LiveVideo:
        return c.LiveVideo;
    case Check::UseInput:
        return c.UseInput;
    case Check::WriteOnAlarm:
        return c.WriteOnAlarm;
    case Check::WriteJpeg:
        return c.WriteJpeg;
    case Check::UseSound:
        return c.UseSound;
    case Check::QualitySound:
        return c.QualitySound;
    case Check::UseOutput:
        return c.UseOutput;
    case Check::UseMinimize:
        return c.UseMinimize;
    case Check::AlarmMon:
        return c.AlarmMon;
    case Check::NetJpeg:
        return c.NetJpeg;
    case Check::UseRemAlarm:
        return c.UseRemAlarm;
    }
    return false;
}

// Returns a reference into the controls rather than a copy, so the result is valid only while the
// model keeps that AdjFoundControls alive.
const std::string& edit_text(AdjFoundModel::Edit e, const AdjFoundControls& c) {
    using Edit = AdjFoundModel::Edit;
    switch (e) {
    case Edit::OutputPin:
        return c.OutputPinText;
    case Edit::OutputState:
        return c.StateText;
    case Edit::AlarmOutputTime:
        return c.OutputTimeText;
    case Edit::AlarmInputNumber:
        return c.InputNumberText;
    case Edit::AlarmInputState:
        return c.InputStateText;
    case Edit::MinimizeTime:
        return c.MinimizeTimeText;
    }
    // Falls back to a real member so that the returned reference never dangles, even for a value
    // outside the enumerators.
    return c.OutputPinText;
}

QGroupBox* group(const char* name, QWidget* parent) {
    auto* g = new QGroupBox(parent);
    g->setObjectName(name);
    return g;
}

} // namespace

// The window flags remove the close and system buttons from the title bar, so the dialog can only
// be left through OK or Cancel. The model is owned through a unique_ptr, and all handlers reach it
// through model_.
TFormAdjFound::TFormAdjFound(AdjFoundModel::Ports ports, std::int32_t slot, QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowStaysOnTopHint),
      model_(std::make_unique<AdjFoundModel>(std::move(ports), slot)) {
    setObjectName("FormAdjFound");
    auto* column = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");
    // Tabs are added in a fixed order, detection, alarm, network and then picture, and set_texts()
    // sets their titles by index 0 to 3, so both places must change together.
    pages_->addTab(detection_page(), QString());
    pages_->addTab(alarm_page(), QString());
    pages_->addTab(network_page(), QString());
    pages_->addTab(picture_page(), QString());
    column->addWidget(pages_);
    // Forwards only real page changes. The first page is reported separately by FormShow().
    connect(pages_, &QTabWidget::currentChanged, this,
            [this](int page) { model_->PageChanged(page); });

    // AddOkCancelRow returns the two buttons as a pair, and std::tie unpacks them into the
    // members.
    std::tie(ok_btn_, cancel_btn_) = AddOkCancelRow(this, column);
    connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel_btn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // Fixes the dialog to its layout's size hint, so it cannot be resized and it shrinks or grows
    // when widgets are shown or hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The interval is set here but the timer only starts in FormShow(), so nothing ticks before
    // the model has been set up.
    timer1_.setInterval(kTimerMs);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TFormAdjFound::~TFormAdjFound() {
    // Calls the base class's destroy actions while the model and widgets still exist.
    RunDestroyActions();
}

// ---- Building ----

QLabel* TFormAdjFound::label(const char* name, QWidget* parent) {
    // The widget is parented at once, so Qt owns and deletes it together with its group box or
    // page.
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// Registers the box in checks_ under its Check key so render() and set_texts() can reach it.
// QCheckBox::clicked fires only on user action, never on setChecked, so render() cannot loop back
// through here.
QCheckBox* TFormAdjFound::check(Check c, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    checks_[c] = box;
    connect(box, &QCheckBox::clicked, this, [this, c](bool on) {
        model_->CheckClick(c, on);
        render();
    });
    return box;
}

// Registers the bar in bars_. Unlike clicked, valueChanged also fires on programmatic setValue,
// which is why render() blocks the bar's signals before moving it.
QScrollBar* TFormAdjFound::bar(Bar b, const char* name, int min, int max, QWidget* parent) {
    auto* sb = new QScrollBar(Qt::Horizontal, parent);
    sb->setObjectName(name);
    sb->setRange(min, max);
    sb->setMinimumWidth(kBarWidth);
    bars_[b] = sb;
    // Every move, including a drag in progress, updates the model and re-renders at once, so the
    // value label follows the thumb.
    connect(sb, &QScrollBar::valueChanged, this, [this, b](int position) {
        model_->BarChange(b, position);
        render();
    });
    return sb;
}

// The width is sized from the rule's maximum length at 12 pixels per character plus 12 for the
// frame. For example, a MaxLength of 3 gives 3 * 12 + 12 = 48 pixels.
QLineEdit* TFormAdjFound::number_edit(Edit e, const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(AdjFoundModel::RuleOf(e).MaxLength);
    edit->setFixedWidth(AdjFoundModel::RuleOf(e).MaxLength * 12 + 12);
    // Key presses are screened in eventFilter() before they reach the edit, and pasted text is
    // checked afterwards by the textEdited handler.
    edit->installEventFilter(this);
    // Stored by the enum's integer value. render() and the enabling code index edits_ directly, so
    // the Edit order decides which slot each edit fills.
    edits_[static_cast<std::size_t>(e)] = edit;
    connect(edit, &QLineEdit::textEdited, this, [this, e, edit](const QString& text) {
        // The model may reject or reshape what was typed and returns the text to show. For
        // example, if it refuses a new character, shown is the old text and the edit is put back.
        const std::string shown = model_->EditChange(e, text.toStdString());
        if (QString::fromStdString(shown) != text) {
            // Blocked so that the corrected setText does not re-enter this handler. The cursor is
            // then moved to the end because setText would otherwise leave it wherever the rewrite
            // puts it.
            const QSignalBlocker blocker(edit);
            edit->setText(QString::fromStdString(shown));
            edit->setCursorPosition(static_cast<int>(shown.size()));
        }
        render();
    });
    return edit;
}

QWidget* TFormAdjFound::detection_page() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    auto* grid = new QGridLayout(page);

    // Point group layout: the grid button and its label, the clear button and its label, the step
    // caption, the step bar with its value, and the total-points row, which the timer keeps
    // updated through label11_.
    points_gb_ = group("GroupBox6", page);
    auto* pg = new QGridLayout(points_gb_);
    b1_ = new QPushButton(points_gb_);
    b1_->setObjectName("B1");
    b1_->setFixedSize(28, 28);
    b1_->setIcon(ButtonIcon(ButtonPicture::PointGrid));
    b1_->setIconSize(QSize(20, 20));
    label2_ = label("Label2", points_gb_);
    b2_ = new QPushButton(points_gb_);
    b2_->setObjectName("B2");
    b2_->setFixedSize(28, 28);
    b2_->setIcon(ButtonIcon(ButtonPicture::NoPoints));
    b2_->setIconSize(QSize(20, 20));
    label3_ = label("Label3", points_gb_);
    label5_ = label("Label5", points_gb_);
    label10_ = label("Label10", points_gb_);
    label11_ = label("Label11", points_gb_);
    pg->addWidget(b1_, 0, 0);
    pg->addWidget(label2_, 0, 1, 1, 2);
    pg->addWidget(b2_, 1, 0);
    pg->addWidget(label3_, 1, 1, 1, 2);
    pg->addWidget(label5_, 2, 0, 1, 3);
    // Point step runs from 1 to 1000, so the step can never be zero.
    pg->addWidget(bar(Bar::PointStep, "SB6", 1, 1000, points_gb_), 3, 0, 1, 2);
    bar_labels_[Bar::PointStep] = label("Label7", points_gb_);
    pg->addWidget(bar_labels_[Bar::PointStep], 3, 2);
    pg->addWidget(label10_, 4, 0, 1, 2);
    pg->addWidget(label11_, 4, 2);
    connect(b1_, &QPushButton::clicked, this, [this] {
        model_->B1Click();
        render();
    });
    connect(b2_, &QPushButton::clicked, this, [this] {
        model_->B2Click();
        render();
    });
    grid->addWidget(points_gb_, 0, 0);

    threshold_gb_ = group("GroupBox2", page);
    auto* tg = new QGridLayout(threshold_gb_);
    radio3_ = new QRadioButton(threshold_gb_);
    radio3_->setObjectName("RadioButton3");
    radio4_ = new QRadioButton(threshold_gb_);
    radio4_->setObjectName("RadioButton4");
    tg->addWidget(radio3_, 0, 0, 1, 2);
    // Threshold is a byte level from 0 to 255, while the sigma bar runs from 0 to 1000. The model
    // turns their positions into the label texts shown by render().
    tg->addWidget(bar(Bar::Threshold, "SB1", 0, 255, threshold_gb_), 1, 0);
    bar_labels_[Bar::Threshold] = label("Label1", threshold_gb_);
    tg->addWidget(bar_labels_[Bar::Threshold], 1, 1);
    tg->addWidget(radio4_, 2, 0, 1, 2);
    tg->addWidget(bar(Bar::SigmaFactor, "SB5", 0, 1000, threshold_gb_), 3, 0);
    bar_labels_[Bar::SigmaFactor] = label("Label4", threshold_gb_);
    tg->addWidget(bar_labels_[Bar::SigmaFactor], 3, 1);
    // The two radio buttons select the threshold mode (0 for percent, 1 for sigma units), and
    // render() enables only the matching bar.
    connect(radio3_, &QRadioButton::clicked, this, [this] {
        model_->SigmaModeClick(0);
        render();
    });
    connect(radio4_, &QRadioButton::clicked, this, [this] {
        model_->SigmaModeClick(1);
        render();
    });
    grid->addWidget(threshold_gb_, 0, 1);

    // The group box pointer is taken by reference so that the lambda also fills the member
    // (object_size_gb_ and the others) that set_texts() later titles.
    auto bar_group = [&](QGroupBox*& gb, const char* name, Bar b, const char* barName, int min,
                         int max, const char* labelName) {
        gb = group(name, page);
        auto* row = new QHBoxLayout(gb);
        row->addWidget(bar(b, barName, min, max, gb));
        bar_labels_[b] = label(labelName, gb);
        bar_labels_[b]->setMinimumWidth(40);
        row->addWidget(bar_labels_[b]);
        return gb;
    };
    grid->addWidget(
        bar_group(object_size_gb_, "GroupBox4", Bar::ObjectSize, "SB4", 1, 1000, "Label16"), 1, 0);
    grid->addWidget(
        bar_group(object_points_gb_, "GroupBox3", Bar::ObjectPoints, "SB2", 1, 1000, "Label13"), 1,
        1);
    grid->addWidget(bar_group(frames_gb_, "GroupBox8", Bar::FindFrames, "SB7", 1, 100, "Label15"),
                    2, 0);

    // Spans two grid rows so that the three display checks line up beside both the frame-count
    // group and the input group.
    show_gb_ = group("GroupBox7", page);
    auto* sg = new QVBoxLayout(show_gb_);
    sg->addWidget(check(Check::ShowPoints, "CheckBox4", show_gb_));
    sg->addWidget(check(Check::ShowZone, "CheckBox5", show_gb_));
    sg->addWidget(check(Check::ShowObject, "CheckBox6", show_gb_));
    grid->addWidget(show_gb_, 2, 1, 2, 1);

    input_gb_ = group("InputGB", page);
    auto* ig = new QGridLayout(input_gb_);
    ig->addWidget(check(Check::UseInput, "UseInputCB", input_gb_), 0, 0);
    ig->addWidget(number_edit(Edit::AlarmInputNumber, "AlarmInputNumberEd", input_gb_), 0, 1);
    level_label_ = label("LevelLabel", input_gb_);
    ig->addWidget(level_label_, 1, 0);
    ig->addWidget(number_edit(Edit::AlarmInputState, "AlarmInputStateEd", input_gb_), 1, 1);
    grid->addWidget(input_gb_, 3, 0);

    // The live-video group is part of the form but not shown.
    live_gb_ = group("GroupBox10", page);
    auto* lg = new QVBoxLayout(live_gb_);
    lg->addWidget(check(Check::LiveVideo, "CheckBox9", live_gb_));
    // Its LiveVideo check is still registered, so set_texts() and render() update it although it
    // is never visible.
    live_gb_->hide();
    return page;
}

QWidget* TFormAdjFound::alarm_page() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet2");
    auto* grid = new QGridLayout(page);

    record_gb_ = group("GroupBox5", page);
    auto* rg = new QGridLayout(record_gb_);
    rg->addWidget(check(Check::WriteOnAlarm, "CheckBox3", record_gb_), 0, 0, 1, 3);
    label9_ = label("Label9", record_gb_);
    rg->addWidget(label9_, 1, 0);
    // The write interval runs from 0 to 60000, and its label shows the raw bar value, widened to
    // 40 pixels so that five digits fit.
    rg->addWidget(bar(Bar::WriteInterval, "SB3", 0, 60000, record_gb_), 1, 1);
    bar_labels_[Bar::WriteInterval] = label("Label12", record_gb_);
    bar_labels_[Bar::WriteInterval]->setMinimumWidth(40);
    rg->addWidget(bar_labels_[Bar::WriteInterval], 1, 2);
    rg->addWidget(check(Check::WriteJpeg, "CheckBox8", record_gb_), 2, 0, 1, 3);
    label17_ = label("Label17", record_gb_);
    rg->addWidget(label17_, 3, 0);
    rg->addWidget(bar(Bar::WriteQuality, "SB8", 1, 100, record_gb_), 3, 1);
    bar_labels_[Bar::WriteQuality] = label("Label18", record_gb_);
    rg->addWidget(bar_labels_[Bar::WriteQuality], 3, 2);
    grid->addWidget(record_gb_, 0, 0);

    sound_gb_ = group("GroupBox1", page);
    auto* sg = new QGridLayout(sound_gb_);
    sg->addWidget(check(Check::UseSound, "CheckBox1", sound_gb_), 0, 0, 1, 2);
    radio1_ = new QRadioButton(sound_gb_);
    radio1_->setObjectName("RadioButton1");
    // Only this radio button gets a fixed, untranslated text. Its partner radio1_ is titled from
    // the language list in set_texts().
    radio2_ = new QRadioButton(QString::fromLatin1(L::kSoundCard), sound_gb_);
    radio2_->setObjectName("RadioButton2");
    sg->addWidget(radio1_, 1, 0);
    sg->addWidget(radio2_, 1, 1);
    label6_ = label("Label6", sound_gb_);
    sg->addWidget(label6_, 2, 0);
    edit1_ = new QLineEdit(sound_gb_);
    edit1_->setObjectName("Edit1");
    // Filtered only to turn the edit yellow while it has focus. Its keys are not screened like the
    // number edits.
    edit1_->installEventFilter(this);
    sg->addWidget(edit1_, 2, 1);
    sg->addWidget(check(Check::QualitySound, "CheckBox2", sound_gb_), 3, 0, 1, 2);
    connect(radio1_, &QRadioButton::clicked, this, [this] {
        model_->SpeakerClick(true);
        render();
    });
    connect(radio2_, &QRadioButton::clicked, this, [this] {
        model_->SpeakerClick(false);
        render();
    });
    connect(edit1_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->SoundFileEdited(StationText(text)); });
    // Enter and the loss of focus both take the name.
    connect(edit1_, &QLineEdit::editingFinished, this, [this] { model_->Edit1Exit(); });
    grid->addWidget(sound_gb_, 0, 1);

    output_gb_ = group("GroupBox12", page);
    auto* og = new QGridLayout(output_gb_);
    og->addWidget(check(Check::UseOutput, "UseOutputCB", output_gb_), 0, 0);
    og->addWidget(number_edit(Edit::OutputPin, "OutputPinEd", output_gb_), 0, 1);
    label19_ = label("Label19", output_gb_);
    og->addWidget(label19_, 0, 2);
    og->addWidget(number_edit(Edit::OutputState, "StateEd", output_gb_), 0, 3);
    label20_ = label("Label20", output_gb_);
    label23_ = label("Label23", output_gb_);
    label24_ = label("Label24", output_gb_);
    og->addWidget(label20_, 1, 0);
    og->addWidget(label23_, 1, 1);
    og->addWidget(number_edit(Edit::AlarmOutputTime, "AlarmOutputTimeEd", output_gb_), 1, 2);
    og->addWidget(label24_, 1, 3);
    grid->addWidget(output_gb_, 1, 0);

    minimize_gb_ = group("MinimizeGB", page);
    auto* mg = new QGridLayout(minimize_gb_);
    mg->addWidget(check(Check::UseMinimize, "UseMinimizeCB", minimize_gb_), 0, 0, 1, 3);
    min_label_ = label("MinLabel", minimize_gb_);
    min_label1_ = label("MinLabel1", minimize_gb_);
    min_label2_ = label("MinLabel2", minimize_gb_);
    mg->addWidget(min_label_, 1, 0);
    mg->addWidget(number_edit(Edit::MinimizeTime, "MinimizeTimeEd", minimize_gb_), 1, 1);
    mg->addWidget(min_label1_, 1, 2);
    mg->addWidget(min_label2_, 2, 0, 1, 3);
    grid->addWidget(minimize_gb_, 1, 1);

    monitor_gb_ = group("AlarmMomGB", page);
    auto* ag = new QHBoxLayout(monitor_gb_);
    ag->addWidget(check(Check::AlarmMon, "AlarmMonCB", monitor_gb_));
    alarm_mon_number_cb_ = new QListWidget(monitor_gb_);
    alarm_mon_number_cb_->setObjectName("AlarmMonNumberCB");
    alarm_mon_number_cb_->setFlow(QListView::LeftToRight);
    alarm_mon_number_cb_->setFixedHeight(28);
    // One checkable item per monitor, numbered from 1. The row index of an item is the monitor
    // number minus one, which is what AlarmMonNumberClick receives.
    for (int m = 1; m <= kMonitorCount; ++m) {
        auto* item = new QListWidgetItem(QString::number(m), alarm_mon_number_cb_);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    // itemChanged also fires when render() sets check states, which is why render() blocks this
    // list's signals while it does so.
    connect(alarm_mon_number_cb_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        model_->AlarmMonNumberClick(alarm_mon_number_cb_->row(item),
                                    item->checkState() == Qt::Checked);
        render();
    });
    ag->addWidget(alarm_mon_number_cb_, 1);
    grid->addWidget(monitor_gb_, 2, 0, 1, 2);
    return page;
}

QWidget* TFormAdjFound::network_page() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet3");
    auto* column = new QVBoxLayout(page);
    picture_gb_ = group("GroupBox11", page);
    auto* pg = new QGridLayout(picture_gb_);
    pg->addWidget(check(Check::NetJpeg, "CheckBox11", picture_gb_), 0, 0, 1, 3);
    label21_ = label("Label21", picture_gb_);
    pg->addWidget(label21_, 1, 0);
    pg->addWidget(bar(Bar::NetQuality, "ScrollBar2", 1, 100, picture_gb_), 1, 1);
    bar_labels_[Bar::NetQuality] = label("Label22", picture_gb_);
    pg->addWidget(bar_labels_[Bar::NetQuality], 1, 2);
    column->addWidget(picture_gb_);
    rem_alarm_gb_ = group("UseRemAlarmGB", page);
    auto* rg = new QVBoxLayout(rem_alarm_gb_);
    rg->addWidget(check(Check::UseRemAlarm, "UseRemAlarmCB", rem_alarm_gb_));
    column->addWidget(rem_alarm_gb_);
    // The stretch keeps both groups at the top of the page instead of spreading them over its
    // height.
    column->addStretch();
    return page;
}

QWidget* TFormAdjFound::picture_page() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet4");
    auto* grid = new QGridLayout(page);
    struct PictureBar {
        Bar b;
        const char* name;
        const char* barName;
        const char* valueName;
        bool shown;
    };
    // Brightness and contrast are built but hidden. They stay in bars_ and bar_labels_, so
    // render() still moves them and set_texts() still names them.
    const PictureBar bars[] = {{Bar::Bright, "BrightL", "BrightSB", "BrightLN", false},
                               {Bar::Contr, "ContrL", "ContrSB", "ContrLN", false},
                               {Bar::Sat, "SatL", "SatSB", "SatLN", true},
                               {Bar::Hue, "HueL", "HueSB", "HueLN", true}};
    // The row counter advances only for visible bars. With Bright and Contr hidden, Sat takes row
    // 0, Hue row 1 and the defaults button row 2.
    int row = 0;
    for (const PictureBar& p : bars) {
        QLabel* name = label(p.name, page);
        QScrollBar* sb = bar(p.b, p.barName, 0, 255, page);
        QLabel* value = label(p.valueName, page);
        value->setMinimumWidth(30);
        picture_names_[p.b] = name;
        bar_labels_[p.b] = value;
        if (!p.shown) {
            name->hide();
            sb->hide();
            value->hide();
            continue;
        }
        grid->addWidget(name, row, 0);
        grid->addWidget(sb, row, 1);
        grid->addWidget(value, row, 2);
        ++row;
    }
    default_btn_ = new QPushButton(page);
    default_btn_->setObjectName("DefaultBtn");
    connect(default_btn_, &QPushButton::clicked, this, [this] {
        model_->DefaultBtnClick();
        render();
    });
    grid->addWidget(default_btn_, row++, 1, Qt::AlignLeft);

    cam_select_l_ = label("CamSelectL", page);
    cam_select_cb_ = new QComboBox(page);
    cam_select_cb_->setObjectName("CamSelectCB");
    rem_select_l_ = label("RemSelectL", page);
    rem_select_cb_ = new QComboBox(page);
    rem_select_cb_->setObjectName("RemSelectCB");
    ch_select_l_ = label("ChSelectL", page);
    ch_select_cb_ = new QComboBox(page);
    ch_select_cb_->setObjectName("ChSelectCB");
    // Editable so that a board name can be typed. NoInsert stops Enter from adding the typed text
    // to the list, which render() rebuilds from the model.
    ch_select_cb_->setEditable(true);
    ch_select_cb_->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(cam_select_l_, row, 0);
    grid->addWidget(cam_select_cb_, row++, 1);
    grid->addWidget(rem_select_l_, row, 0);
    grid->addWidget(rem_select_cb_, row++, 1);
    grid->addWidget(ch_select_l_, row, 0);
    grid->addWidget(ch_select_cb_, row++, 1);
    grid->setRowStretch(row, 1);
    // activated fires only on a user choice, so the index set by render() never reaches the model.
    connect(cam_select_cb_, &QComboBox::activated, this, [this](int index) {
        model_->CamSelect(index);
        render();
    });
    connect(rem_select_cb_, &QComboBox::activated, this, [this](int index) {
        model_->RemSelect(index);
        render();
    });
    auto take_board = [this] {
        model_->ChSelect(ch_select_cb_->currentText().toStdString());
        render();
    };
    // Both a pick from the list and finishing a typed entry send the current text. The model may
    // therefore receive the same text twice, once from each signal.
    connect(ch_select_cb_, &QComboBox::activated, this, take_board);
    connect(ch_select_cb_->lineEdit(), &QLineEdit::editingFinished, this, take_board);
    return page;
}

// ---- Showing and rendering ----

void TFormAdjFound::set_texts() {
    // Every caption comes from the model's language list by line number. The dialog title and the
    // two selector lists also come from the model, so this needs the model's language and items to
    // be ready.
    const LanguageList& lang = model_->Lang();
    auto t = [&](int line) { return LangText(lang, line); };
    setWindowTitle(QtText(model_->Caption()));
    pages_->setTabText(0, t(L::kPageDetection));
    pages_->setTabText(1, t(L::kPageAlarm));
    pages_->setTabText(2, t(L::kPageNetwork));
    pages_->setTabText(3, t(L::kPagePicture));
    default_btn_->setText(t(L::kDefaults));
    picture_names_[Bar::Bright]->setText(t(L::kBright));
    picture_names_[Bar::Contr]->setText(t(L::kContr));
    picture_names_[Bar::Sat]->setText(t(L::kSat));
    picture_names_[Bar::Hue]->setText(t(L::kHue));
    cam_select_l_->setText(t(L::kCamSelect));
    rem_select_l_->setText(t(L::kRemSelect));
    ch_select_l_->setText(t(L::kChSelect));

    points_gb_->setTitle(t(L::kPointsGroup));
    label2_->setText(t(L::kStandardGrid));
    label3_->setText(t(L::kDeleteAll));
    label5_->setText(t(L::kPointStep));
    label10_->setText(t(L::kTotalPoints));
    threshold_gb_->setTitle(t(L::kThresholdGroup));
    radio3_->setText(t(L::kPercentOfSignal));
    radio4_->setText(t(L::kSigmaUnits));
    object_size_gb_->setTitle(t(L::kObjectSize));
    show_gb_->setTitle(t(L::kShowGroup));
    checks_[Check::ShowPoints]->setText(t(L::kShowPoints));
    checks_[Check::ShowZone]->setText(t(L::kShowZone));
    checks_[Check::ShowObject]->setText(t(L::kShowObject));
    frames_gb_->setTitle(t(L::kFindFrames));
    live_gb_->setTitle(t(L::kLiveVideo));
    checks_[Check::LiveVideo]->setText(t(L::kUse));
    object_points_gb_->setTitle(t(L::kObjectPoints));
    input_gb_->setTitle(t(L::kInputGroup));
    checks_[Check::UseInput]->setText(t(L::kUseInput));
    level_label_->setText(t(L::kActiveLevel));

    record_gb_->setTitle(t(L::kRecordGroup));
    checks_[Check::WriteOnAlarm]->setText(t(L::kUse));
    label9_->setText(t(L::kInterval));
    checks_[Check::WriteJpeg]->setText(t(L::kCompression));
    label17_->setText(t(L::kQuality));
    sound_gb_->setTitle(t(L::kSoundGroup));
    checks_[Check::UseSound]->setText(t(L::kUseSound));
    radio1_->setText(t(L::kSpeaker));
    label6_->setText(t(L::kSoundFile));
    checks_[Check::QualitySound]->setText(t(L::kQualitySound));
    output_gb_->setTitle(t(L::kOutputGroup));
    checks_[Check::UseOutput]->setText(t(L::kUseOutput));
    label19_->setText(t(L::kOutputState));
    label20_->setText(t(L::kOutputFor));
    label23_->setText(t(L::kAtLeast));
    label24_->setText(t(L::kSeconds));
    minimize_gb_->setTitle(t(L::kMinimizeGroup));
    checks_[Check::UseMinimize]->setText(t(L::kUseMinimize));
    min_label_->setText(t(L::kMinimizeAfter));
    min_label1_->setText(t(L::kSeconds));
    min_label2_->setText(t(L::kWithoutAlarm));
    monitor_gb_->setTitle(t(L::kMonitorGroup));
    checks_[Check::AlarmMon]->setText(t(L::kUseMonitors));

    picture_gb_->setTitle(t(L::kPictureGroup));
    checks_[Check::NetJpeg]->setText(t(L::kCompression));
    label21_->setText(t(L::kQuality));
    rem_alarm_gb_->setTitle(t(L::kRemAlarmGroup));
    checks_[Check::UseRemAlarm]->setText(t(L::kUse));

    // The selector lists are cleared and refilled under blockers, so rebuilding them emits
    // nothing. The selected entries are restored afterwards by render().
    const QSignalBlocker cams(cam_select_cb_);
    cam_select_cb_->clear();
    for (const std::string& item : model_->CamItems()) {
        cam_select_cb_->addItem(QtText(item));
    }
    const QSignalBlocker rems(rem_select_cb_);
    rem_select_cb_->clear();
    for (const std::string& item : model_->RemItems()) {
        rem_select_cb_->addItem(QtText(item));
    }
}

void TFormAdjFound::render() {
    // Pushes the whole control state into the widgets. Each widget is written under a
    // QSignalBlocker so that its change handlers, which call the model and render() again, do not
    // fire.
    const AdjFoundControls& c = model_->Controls();
    for (auto& [b, sb] : bars_) {
        const QSignalBlocker blocker(sb);
        sb->setValue(bar_value(b, c));
    }
    // Threshold, sigma and object size labels show text formatted by the model. Every other value
    // label shows the bar's raw integer.
    for (auto& [b, l] : bar_labels_) {
        switch (b) {
        case Bar::Threshold:
            l->setText(QtText(model_->ThresholdText()));
            break;
        case Bar::SigmaFactor:
            l->setText(QtText(model_->SigmaText()));
            break;
        case Bar::ObjectSize:
            l->setText(QtText(model_->ObjectSizeText()));
            break;
        default:
            l->setText(QString::number(bar_value(b, c)));
            break;
        }
    }
    for (auto& [k, box] : checks_) {
        const QSignalBlocker blocker(box);
        box->setChecked(check_value(k, c));
    }
    // Relies on edits_ being filled for every Edit value in enum order. An edit is only rewritten
    // when its text differs, so the cursor of an edit the user is typing in stays where it is.
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const QString text = QtText(edit_text(static_cast<Edit>(i), c));
        if (edits_[i]->text() != text) {
            const QSignalBlocker blocker(edits_[i]);
            edits_[i]->setText(text);
        }
    }
    {
        // Both radio buttons of each pair are set explicitly. A blocked exclusive group would not
        // clear the partner on its own when the state changes back.
        const QSignalBlocker b3(radio3_), b4(radio4_), b1(radio1_), b2(radio2_);
        radio3_->setChecked(c.SigmaMode == 0);
        radio4_->setChecked(c.SigmaMode == 1);
        radio1_->setChecked(c.UseSpeaker);
        radio2_->setChecked(!c.UseSpeaker);
    }
    if (edit1_->text() != QtText(c.SoundFile)) {
        const QSignalBlocker blocker(edit1_);
        edit1_->setText(QtText(c.SoundFile));
    }
    {
        const QSignalBlocker blocker(alarm_mon_number_cb_);
        for (int m = 0; m < kMonitorCount; ++m) {
            alarm_mon_number_cb_->item(m)->setCheckState(
                c.AlarmMonNumber[static_cast<std::size_t>(m)] ? Qt::Checked : Qt::Unchecked);
        }
    }
    {
        const QSignalBlocker bc(cam_select_cb_), br(rem_select_cb_), bh(ch_select_cb_);
        cam_select_cb_->setCurrentIndex(c.CamIndex);
        rem_select_cb_->setCurrentIndex(c.RemIndex);
        QStringList items;
        for (const std::string& item : c.ChItems) {
            items << QtText(item);
        }
        // The board list is rebuilt only when its entries differ from the model's, so an unchanged
        // list keeps its state. The typed text is then restored from ChText in either case.
        QStringList now;
        for (int i = 0; i < ch_select_cb_->count(); ++i) {
            now << ch_select_cb_->itemText(i);
        }
        if (now != items) {
            ch_select_cb_->clear();
            ch_select_cb_->addItems(items);
        }
        ch_select_cb_->setEditText(QtText(c.ChText));
    }
    label11_->setText(QtText(c.PointCountText));

    // Enabling.
    bars_[Bar::Threshold]->setEnabled(c.ThresholdOn);
    // Each value label follows its bar's enabled state, so a greyed bar never shows a live-looking
    // value.
    bar_labels_[Bar::Threshold]->setEnabled(c.ThresholdOn);
    bars_[Bar::SigmaFactor]->setEnabled(c.SigmaOn);
    bar_labels_[Bar::SigmaFactor]->setEnabled(c.SigmaOn);
    for (QWidget* w :
         {static_cast<QWidget*>(label17_), static_cast<QWidget*>(bars_[Bar::WriteQuality]),
          static_cast<QWidget*>(bar_labels_[Bar::WriteQuality])}) {
        w->setEnabled(c.WriteQualityOn);
    }
    radio1_->setEnabled(c.SoundChoiceOn);
    radio2_->setEnabled(c.SoundChoiceOn);
    for (QWidget* w : {static_cast<QWidget*>(label6_), static_cast<QWidget*>(edit1_),
                       static_cast<QWidget*>(checks_[Check::QualitySound])}) {
        w->setEnabled(c.SoundFileOn);
    }
    // Slots 0 to 2 are the output pin, state and time edits, slot 5 is the minimize time, and
    // slots 3 and 4 are the input number and state. This matches the edit_text mapping only while
    // the Edit enum keeps that order.
    for (QWidget* w : {static_cast<QWidget*>(edits_[0]), static_cast<QWidget*>(edits_[1]),
                       static_cast<QWidget*>(edits_[2]), static_cast<QWidget*>(label19_),
                       static_cast<QWidget*>(label20_), static_cast<QWidget*>(label23_),
                       static_cast<QWidget*>(label24_)}) {
        w->setEnabled(c.OutputOn);
    }
    for (QWidget* w : {static_cast<QWidget*>(min_label_), static_cast<QWidget*>(min_label1_),
                       static_cast<QWidget*>(min_label2_), static_cast<QWidget*>(edits_[5])}) {
        w->setEnabled(c.MinimizeOn);
    }
    alarm_mon_number_cb_->setEnabled(c.AlarmMonNumberOn);
    for (QWidget* w :
         {static_cast<QWidget*>(label21_), static_cast<QWidget*>(bars_[Bar::NetQuality]),
          static_cast<QWidget*>(bar_labels_[Bar::NetQuality])}) {
        w->setEnabled(c.NetQualityOn);
    }
    for (QWidget* w : {static_cast<QWidget*>(edits_[3]), static_cast<QWidget*>(edits_[4]),
                       static_cast<QWidget*>(level_label_)}) {
        w->setEnabled(c.InputOn);
    }
    cam_select_cb_->setEnabled(c.CamSelectOn);
    cam_select_l_->setEnabled(c.CamSelectOn);
    rem_select_cb_->setEnabled(c.RemSelectOn);
    rem_select_l_->setEnabled(c.RemSelectOn);
    ch_select_cb_->setEnabled(c.ChSelectOn);
    ch_select_l_->setEnabled(c.ChSelectOn);
}

void TFormAdjFound::FormShow() {
    // Texts come first because render() selects combo entries by index, which needs the lists that
    // set_texts() fills. The model's own show step runs before the first render so that render()
    // copies its prepared state.
    set_texts();
    model_->FormShow();
    render();
    // Reports the starting tab explicitly, because currentChanged fires only when the page changes
    // afterwards.
    model_->PageChanged(pages_->currentIndex());
    timer1_.start();
    if (QScreen* screen = this->screen()) {
        // Centres the dialog on its screen by moving it by the offset between the screen's centre
        // and the dialog's local centre. For example, on a 1920x1080 screen with a 400x300 dialog,
        // the centres are (960,540) and (199,149), so the dialog moves to (761,391).
        move(screen->geometry().center() - rect().center());
    }
}

// ---- OK, Cancel, closing ----

void TFormAdjFound::Timer1Timer() {
    // Each tick updates only the point-count label instead of running render(), so periodic
    // refreshes never overwrite an edit the user is typing in.
    model_->Timer1Timer();
    label11_->setText(QtText(model_->Controls().PointCountText));
}

void TFormAdjFound::OKBtnClick() {
    // The model acts on the button before the timer stops and the dialog closes. OK and Cancel
    // differ only in which model method they call.
    model_->OKBtnClick();
    timer1_.stop();
    close();
}

void TFormAdjFound::CancelBtnClick() {
    model_->CancelBtnClick();
    timer1_.stop();
    close();
}

void TFormAdjFound::FormDestroy() {
    // The timer is stopped first so that no tick can call into the model after its destroy step
    // has run.
    timer1_.stop();
    model_->FormDestroy();
}

bool TFormAdjFound::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit1_) {
        // Edit1Enter colours the edit yellow; leaving gives back the window colour.
        if (event->type() == QEvent::FocusIn) {
            QPalette p = edit1_->palette();
            p.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0x00));
            edit1_->setPalette(p);
        } else if (event->type() == QEvent::FocusOut) {
            edit1_->setPalette(QPalette());
        }
        // Returns the base result, so focus events still reach the edit and it shows its caret
        // normally.
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress &&
        std::find(edits_.begin(), edits_.end(), watched) != edits_.end()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts (paste among them) pass; the change handler checks what they bring.
        if ((key->modifiers() & Qt::ControlModifier) != 0 || key->text().isEmpty()) {
            return false;
        }
        // Keys that type no character (Delete, the arrows) are not filtered.
        const char16_t ch = key->text().at(0).unicode();
        // Control characters other than backspace pass unfiltered. Backspace (0x08) is handed to
        // the model like a typed character, so the model decides whether deleting is allowed.
        if (ch != u'\b' && (ch < 0x20 || ch == 0x7F)) {
            return false;
        }
        // Characters outside ASCII are judged as '?', so the model sees a single char for any key.
        const char typed = ch < 0x80 ? static_cast<char>(ch) : '?';
        // Returning true swallows the key. For example, if EditKeyPasses('a') is false, typing 'a'
        // never reaches the edit, while an accepted digit goes on and then passes through
        // EditChange.
        return !AdjFoundModel::EditKeyPasses(typed);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace station
