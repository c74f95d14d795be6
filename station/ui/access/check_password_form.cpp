/*
 * Qt face of CheckPasswordModel. OK passes the digits and the system tick count to the model's
 * Check. A non-zero level closes the dialog at once. A zero swaps the entry for the red refusal,
 * disables the form and starts a 50 ms timer. On each tick the timer asks the model for the colour
 * and whether the flash is done; when it is done, the form is enabled again and closes. Every
 * close path runs the destroy actions, and these report the result through the Ended callback.
 */
#include "check_password_form.h"

#include "ui/common/qt_text.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <win32/sysinfo.h>

namespace station {
namespace {

// The model derives the colour from the tick count, so this period only sets how soon a colour
// change shows.
constexpr int kFlashTickMs = 50;

void set_colour(QLabel* label, CheckPasswordModel::Colour colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour == CheckPasswordModel::Colour::Red
                                         ? QColor(255, 0, 0)
                                         : QColor(255, 255, 255));
    label->setPalette(p);
}

} // namespace

TCheckPassword::TCheckPassword(const LanguageList& lang, LoginPasswords passwords, Ended ended,
                               QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowStaysOnTopHint),
      model_(lang, std::move(passwords)), ended_(std::move(ended)) {
    setObjectName("CheckPassword");
    auto* column = new QVBoxLayout(this);
    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    column->addWidget(label1_);
    label2_ = new QLabel(this);
    label2_->setObjectName("Label2");
    label2_->setAlignment(Qt::AlignCenter);
    QFont bold = label2_->font();
    bold.setBold(true);
    label2_->setFont(bold);
    label2_->setAutoFillBackground(false);
    column->addWidget(label2_);
    edit1_ = new DigitsEdit(this, true);
    edit1_->setObjectName("Edit1");
    column->addWidget(edit1_);
    ok_btn_ = new QPushButton("OK", this);
    ok_btn_->setObjectName("OKBtn");
    // Enter in the edit triggers OK.
    ok_btn_->setDefault(true);
    column->addWidget(ok_btn_, 0, Qt::AlignCenter);
    setMinimumWidth(220);
    connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });

    flash_timer_ = new QTimer(this);
    flash_timer_->setObjectName("FlashTimer");
    flash_timer_->setInterval(kFlashTickMs);
    connect(flash_timer_, &QTimer::timeout, this, [this] { FlashTimerTimer(); });
}

TCheckPassword::~TCheckPassword() {
    RunDestroyActions();
}

void TCheckPassword::FormShow() {
    setWindowTitle(QtText(model_.Caption()));
    label1_->setText(QtText(model_.Prompt()));
    edit1_->clear();
    label1_->show();
    edit1_->show();
    ok_btn_->show();
    label2_->hide();
    // The dialog is centred on its screen each time it is shown.
    if (QScreen* screen = this->screen()) {
        move(screen->geometry().center() - rect().center());
    }
    activateWindow();
    edit1_->setFocus();
}

void TCheckPassword::reject() {
    close();
}

void TCheckPassword::closeEvent(QCloseEvent* e) {
    // Any close ends the login; without an OK that matched, with 0.
    e->accept();
    RunDestroyActions();
}

void TCheckPassword::OKBtnClick() {
    // A direct call during the refusal does nothing, just as the disabled form blocks clicks.
    if (model_.Flashing()) {
        return;
    }
    // A non-zero level is a match; release() reports it through closeEvent before this handler
    // returns.
    if (model_.Check(edit1_->Digits(), GetTickCount()) != 0) {
        release();
        return;
    }
    // The form keeps its size while the refusal replaces the entry.
    setFixedSize(size());
    label1_->hide();
    edit1_->hide();
    ok_btn_->hide();
    label2_->setText(QtText(model_.RefusalText()));
    set_colour(label2_, CheckPasswordModel::Colour::Red);
    label2_->show();
    // Disabling the form blocks further input until the flash is over.
    setEnabled(false);
    flash_timer_->start();
}

void TCheckPassword::FlashTimerTimer() {
    const CheckPasswordModel::Flash flash = model_.FlashTick(GetTickCount());
    set_colour(label2_, flash.colour);
    if (!flash.done) {
        return;
    }
    flash_timer_->stop();
    setEnabled(true);
    release();
}

void TCheckPassword::release() {
    // The result goes out now (closeEvent); the form goes after the handler has returned.
    close();
}

void TCheckPassword::FormDestroy() {
    over_ = true;
    flash_timer_->stop();
    // Moving the callback out means the report happens at most once, even though this runs from
    // closeEvent and again from the destructor.
    if (Ended ended = std::move(ended_)) {
        // A refusal that is still flashing reports 0 rather than the model's result.
        ended(model_.Flashing() ? 0 : model_.Result());
    }
}

} // namespace station
