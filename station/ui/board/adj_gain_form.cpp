/*
 * Builds the capture tuning dialog's widgets and keeps them as a view of AdjGainModel. Each
 * control's change signal calls the matching model handler; most handlers then re-render every
 * control from the model's Controls(). FormShow sets the language texts, lets the model start,
 * renders, and then starts a 100 ms timer. Each timer tick calls Timer1Timer and renders, so
 * values the model reads back appear while the dialog is open. OK, Cancel and FormDestroy all stop
 * the timer before handing over to the model.
 */
#include "adj_gain_form.h"

#include "ui/common/qt_text.h"
#include "ui/common/ok_cancel_row.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace station {
namespace L = adj_gain_lines;
namespace {

// An up-down with its number shown beside the arrows; the number is not typed.
QSpinBox* up_down(QWidget* parent, const char* name, int max) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // The range starts at 1, so board and input numbers are 1-based and index the tables directly:
    // board 2 with input 5 is AdcRange[2][5] in the tests.
    s->setRange(1, max);
    s->setWrapping(false);
    // Making the inner line edit read-only means the value moves only by the arrows or keys and
    // always stays within 1..max.
    s->findChild<QLineEdit*>()->setReadOnly(true);
    return s;
}

QSlider* track_bar(QWidget* parent, const char* name, int max, int ticks) {
    auto* t = new QSlider(Qt::Horizontal, parent);
    t->setObjectName(name);
    // The value runs from 0 to max, with a tick mark every `ticks` units; for the level bar that
    // is 0..63 with a tick every 2.
    t->setRange(0, max);
    t->setTickInterval(ticks);
    t->setTickPosition(QSlider::TicksBelow);
    t->setMinimumWidth(260);
    return t;
}

QGroupBox* group(QWidget* parent, const char* name) {
    // The box is created untitled; FormShow gives it its language text.
    auto* g = new QGroupBox(parent);
    g->setObjectName(name);
    return g;
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint leaves the title bar without a close button, so
// the dialog goes only through OK, Cancel or Escape.
TAdjGainForm::TAdjGainForm(AdjGainModel::Ports ports, QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      model_(ports) {
    setObjectName("AdjGainForm");
    auto* column = new QVBoxLayout(this);

    // Board.
    groups_[6] = group(this, "GroupBox7");
    // A groups_ index must match the same index in FormShow's lines table. Index 6 is the board
    // group, titled kBoard, even though it is laid out first.
    auto* board_row = new QHBoxLayout(groups_[6]);
    board_ud_ = up_down(groups_[6], "UpDown2", kChipCount);
    board_row->addWidget(board_ud_);
    board_row->addStretch();
    column->addWidget(groups_[6]);

    // ADC: input, range, automatic.
    groups_[0] = group(this, "GroupBox1");
    // groups_[0] is the outer ADC box; groups_[1] to groups_[3] sit inside it.
    auto* adc = new QHBoxLayout(groups_[0]);
    groups_[1] = group(groups_[0], "GroupBox2");
    auto* input_row = new QHBoxLayout(groups_[1]);
    input_ud_ = up_down(groups_[1], "UpDown1", kCameraCount);
    input_row->addWidget(input_ud_);
    adc->addWidget(groups_[1]);
    groups_[2] = group(groups_[0], "GroupBox3");
    auto* range_row = new QHBoxLayout(groups_[2]);
    // A QSlider shows no number, so level_label_ beside it shows the value, and render keeps the
    // two in step.
    level_tb_ = track_bar(groups_[2], "ScrollBar1", kMaxAdcRange, 2);
    level_label_ = new QLabel(groups_[2]);
    level_label_->setObjectName("Label2");
    level_label_->setMinimumWidth(24);
    range_row->addWidget(level_tb_);
    range_row->addWidget(level_label_);
    // Stretch factor 1 gives the range group, and with it the track bar, any spare width.
    adc->addWidget(groups_[2], 1);
    groups_[3] = group(groups_[0], "GroupBox4");
    auto* auto_row = new QHBoxLayout(groups_[3]);
    auto_cb_ = new QCheckBox(groups_[3]);
    auto_cb_->setObjectName("CB1");
    auto_row->addWidget(auto_cb_);
    adc->addWidget(groups_[3]);
    column->addWidget(groups_[0]);

    // Notch filter and settle time.
    auto* board_settings = new QHBoxLayout;
    groups_[4] = group(this, "GroupBox5");
    auto* notch_row = new QHBoxLayout(groups_[4]);
    notch_cb_ = new QCheckBox(groups_[4]);
    notch_cb_->setObjectName("CB2");
    notch_row->addWidget(notch_cb_);
    board_settings->addWidget(groups_[4]);
    groups_[5] = group(this, "GroupBox6");
    auto* delay_row = new QHBoxLayout(groups_[5]);
    // The settle-time bar runs from 0 to kMaxSwitchDelayMs, with a tick every 10.
    delay_tb_ = track_bar(groups_[5], "DelayTB", kMaxSwitchDelayMs, 10);
    delay_label_ = new QLabel(groups_[5]);
    delay_label_->setObjectName("Label3");
    delay_label_->setMinimumWidth(30);
    delay_row->addWidget(delay_tb_);
    delay_row->addWidget(delay_label_);
    board_settings->addWidget(groups_[5], 1);
    column->addLayout(board_settings);

    // PCI.
    pci_gb_ = group(this, "PCIGB");
    auto* pci_row = new QHBoxLayout(pci_gb_);
    pci_cb_ = new QCheckBox(pci_gb_);
    pci_cb_->setObjectName("PCICB");
    pci_row->addWidget(pci_cb_);
    column->addWidget(pci_gb_);

    // The tests find the OK button by its object name "OKBtn".
    std::tie(ok_btn_, cancel_btn_) = AddOkCancelRow(this, column);
    // With SetFixedSize the dialog takes the layout's size hint and cannot be resized; FormShow
    // re-activates the layout once the texts are set.
    column->setSizeConstraint(QLayout::SetFixedSize);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    // The timer is only configured here; FormShow starts it, so no tick reaches the model before
    // it has been shown.
    timer_->setInterval(100);

    // Every handler renders after the model call because one change can alter other controls; for
    // example, unchecking automatic enables the level bar.
    connect(board_ud_, &QSpinBox::valueChanged, this, [this](int v) {
        model_.BoardChanged(v);
        render();
    });
    connect(input_ud_, &QSpinBox::valueChanged, this, [this](int v) {
        model_.InputChanged(v);
        render();
    });
    connect(level_tb_, &QSlider::valueChanged, this, [this](int v) {
        model_.LevelChange(v);
        render();
    });
    connect(auto_cb_, &QCheckBox::toggled, this, [this](bool on) {
        model_.AutoClick(on);
        render();
    });
    // The notch and PCI boxes only report their state; no render follows them.
    connect(notch_cb_, &QCheckBox::toggled, this, [this](bool on) { model_.NotchClick(on); });
    connect(delay_tb_, &QSlider::valueChanged, this, [this](int v) {
        model_.DelayChange(v);
        render();
    });
    connect(pci_cb_, &QCheckBox::toggled, this, [this](bool on) { model_.PciClick(on); });
    // Each tick lets the model read the live values and shows them. For example, AdcRange changed
    // outside the dialog to 12 appears in Label2.
    connect(timer_, &QTimer::timeout, this, [this] {
        model_.Timer1Timer();
        render();
    });
    connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel_btn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

TAdjGainForm::~TAdjGainForm() {
    // This runs here, while model_ and the widgets still exist; by the time the base destructor
    // runs, this class's members are gone.
    RunDestroyActions();
}

void TAdjGainForm::FormShow() {
    const LanguageList& lang = model_.Lang();
    setWindowTitle(LangText(lang, L::kTitle));
    // The order must match groups_: lines[i] titles groups_[i].
    const int lines[7] = {L::kAdcGroup,   L::kInput,      L::kRange, L::kAuto,
                          L::kNotchGroup, L::kDelayGroup, L::kBoard};
    for (int i = 0; i < 7; ++i) {
        groups_[i]->setTitle(LangText(lang, lines[i]));
    }
    auto_cb_->setText(LangText(lang, L::kUse));
    notch_cb_->setText(LangText(lang, L::kNotchOff));
    pci_cb_->setText(LangText(lang, L::kUse));
    // The model starts before the PCI title is read, because that title line comes from the model
    // and differs with and without the bridge.
    model_.FormShow();
    pci_gb_->setTitle(LangText(lang, model_.PciGroupLine()));
    render();
    // The texts came now: the size follows them.
    layout()->activate();
    // The timer starts only after the first render has filled the controls.
    timer_->start();
}

void TAdjGainForm::render() {
    const AdjGainControls& c = model_.Controls();
    // The blockers keep the setValue and setChecked calls below from firing the handlers again and
    // feeding the model its own values.
    const QSignalBlocker b1(board_ud_), b2(input_ud_), b3(level_tb_), b4(auto_cb_), b5(notch_cb_),
        b6(delay_tb_), b7(pci_cb_);
    board_ud_->setValue(c.Board);
    input_ud_->setValue(c.Input);
    level_tb_->setValue(c.Level);
    level_label_->setText(QString::number(c.Level));
    // LevelOn is off while automatic is on, so the bar and its number are greyed but still show
    // the value.
    level_tb_->setEnabled(c.LevelOn);
    level_label_->setEnabled(c.LevelOn);
    auto_cb_->setChecked(c.Auto);
    notch_cb_->setChecked(c.NotchOff);
    delay_tb_->setValue(c.Delay);
    delay_label_->setText(QString::number(c.Delay));
    // Without the bridge PciOn is false, which disables both the group and its box.
    pci_gb_->setEnabled(c.PciOn);
    pci_cb_->setEnabled(c.PciOn);
    pci_cb_->setChecked(c.PciFix);
}

void TAdjGainForm::OKBtnClick() {
    // The timer stops first, so no tick polls or renders between the model's OK handling and
    // close.
    timer_->stop();
    model_.OKBtnClick();
    close();
}

void TAdjGainForm::CancelBtnClick() {
    timer_->stop();
    model_.CancelBtnClick();
    close();
}

void TAdjGainForm::FormDestroy() {
    // The timer stops before the model tears down. A dialog freed from outside comes here without
    // Cancel, so the tests see its edits kept.
    timer_->stop();
    model_.FormDestroy();
}

} // namespace station
