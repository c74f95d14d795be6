/*
 * Dialog with a monitor up-down and two boxes for the chosen monitor's manual and detection modes,
 * shown from MonControlModel. Changing the monitor tells the model and re-renders both boxes, so
 * they always show that monitor's flags. The boxes only report their state to the model. FormShow
 * sets the texts, lets the model start, renders and centres the dialog. OK only closes; Cancel
 * calls the model first.
 */
#include "mon_control_form.h"

#include "ui/common/qt_text.h"
#include "ui/common/ok_cancel_row.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace station {
namespace L = mon_control_lines;

// Unlike the board dialogs this one keeps its close button and stays on top.
TFormMonControl::TFormMonControl(const LanguageList& lang, LiveTables& tables, QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowStaysOnTopHint),
      lang_(lang), model_(tables) {
    setObjectName("FormMonControl");
    auto* column = new QVBoxLayout(this);
    auto* monitor_row = new QHBoxLayout;
    monitor_label_ = new QLabel(this);
    monitor_label_->setObjectName("Label1");
    monitor_ud_ = new QSpinBox(this);
    monitor_ud_->setObjectName("UpDown2");
    // Monitors are numbered from 1, and the number indexes the tables directly, e.g. monitor 2 is
    // MonManual[2].
    monitor_ud_->setRange(1, kMonitorCount);
    monitor_ud_->setWrapping(false);
    // The number cannot be typed, so it changes only within 1..kMonitorCount.
    monitor_ud_->findChild<QLineEdit*>()->setReadOnly(true);
    monitor_row->addWidget(monitor_label_);
    monitor_row->addWidget(monitor_ud_);
    monitor_row->addStretch();
    column->addLayout(monitor_row);
    manual_cb_ = new QCheckBox(this);
    manual_cb_->setObjectName("ManualCB");
    find_cb_ = new QCheckBox(this);
    find_cb_->setObjectName("FindCB");
    column->addWidget(manual_cb_);
    column->addWidget(find_cb_);
    std::tie(ok_btn_, cancel_btn_) = AddOkCancelRow(this, column);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The render is what swaps the boxes to the new monitor. For example, with manual checked on
    // monitor 2, moving to 3 shows it unchecked and moving back to 2 shows it checked again.
    connect(monitor_ud_, &QSpinBox::valueChanged, this, [this](int m) {
        model_.MonitorChanged(m);
        render();
    });
    connect(manual_cb_, &QCheckBox::toggled, this, [this](bool on) { model_.ManualClick(on); });
    connect(find_cb_, &QCheckBox::toggled, this, [this](bool on) { model_.FindClick(on); });
    connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel_btn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

TFormMonControl::~TFormMonControl() {
    RunDestroyActions();
}

void TFormMonControl::FormShow() {
    setWindowTitle(LangText(lang_, L::kTitle));
    monitor_label_->setText(LangText(lang_, L::kMonitor));
    manual_cb_->setText(LangText(lang_, L::kManual));
    find_cb_->setText(LangText(lang_, L::kByFind));
    model_.FormShow();
    render();
    // The texts came now: the size follows them.
    layout()->activate();
    // The dialog is centred on the primary screen after activate, so it uses the size that follows
    // the texts.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

void TFormMonControl::render() {
    // Blocked, so showing another monitor's flags does not write them into that monitor.
    const QSignalBlocker b1(monitor_ud_), b2(manual_cb_), b3(find_cb_);
    monitor_ud_->setValue(model_.Monitor());
    manual_cb_->setChecked(model_.Manual());
    find_cb_->setChecked(model_.ByFind());
}

void TFormMonControl::OKBtnClick() {
    // OK leaves the tables as edited; only Cancel calls the model.
    close();
}

void TFormMonControl::CancelBtnClick() {
    model_.CancelBtnClick();
    close();
}

} // namespace station
