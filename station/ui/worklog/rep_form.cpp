/*
 * Builds the work-log settings dialog over a RepModel made from the station's base state. One
 * checkbox turns logging on, an edit holds the number of days to keep files, and the remaining
 * boxes are categories. Box clicks and edits of the days text go straight to the model, which may
 * rewrite the text, and FormShow reloads every control from the model. OK, Cancel and the close
 * box each end the dialog through ended_, so the model gets at most one OKBtnClick or
 * CancelBtnClick.
 */
#include "rep_form.h"

#include "base/work_log_lines.h"
#include "ui/common/qt_text.h"
#include "ui/common/ok_cancel_row.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace station {

TRepForm::TRepForm(BaseState& base, QWidget* parent)
    : SettingsForm(parent,
                   Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      model_(base) {
    setObjectName("RepForm");
    setWindowTitle(QtText(model_.Caption()));
    const LanguageList& lang = model_.Lang();
    auto* column = new QVBoxLayout(this);

    auto* log_group = new QGroupBox(LangText(lang, work_log_lines::kWorkLogGroup), this);
    log_group->setObjectName("GroupBox1");
    auto* log_layout = new QVBoxLayout(log_group);
    auto* c1 = new QCheckBox(LangText(lang, work_log_lines::kLogOn), log_group);
    log_layout->addWidget(c1);
    auto* days_row = new QHBoxLayout;
    auto* label1 = new QLabel(LangText(lang, work_log_lines::kKeepFiles), log_group);
    label1->setObjectName("Label1");
    edit1_ = new QLineEdit(log_group);
    edit1_->setObjectName("Edit1");
    edit1_->setMaxLength(RepModel::kDaysLength);
    edit1_->setFixedWidth(50);
    edit1_->installEventFilter(this);
    auto* label2 = new QLabel(LangText(lang, work_log_lines::kDays), log_group);
    label2->setObjectName("Label2");
    days_row->addWidget(label1);
    days_row->addWidget(edit1_);
    days_row->addWidget(label2);
    days_row->addStretch(1);
    log_layout->addLayout(days_row);
    column->addWidget(log_group);
    // Every change of the text, typed or pasted.
    QObject::connect(edit1_, &QLineEdit::textEdited, this,
                     [this](const QString& t) { days_changed(t); });

    auto* categories = new QGroupBox(LangText(lang, work_log_lines::kCategoryGroup), this);
    categories->setObjectName("GroupBox2");
    auto* cat_layout = new QVBoxLayout(categories);
    // C1, the logging switch, sits in the first group but shares boxes_ with the categories, so
    // model box n is boxes_[n-1] for n from 1 to kBoxes.
    boxes_[0] = c1;
    for (int n = 2; n <= RepModel::kBoxes; ++n) {
        boxes_[static_cast<std::size_t>(n - 1)] =
            new QCheckBox(LangText(lang, work_log_lines::kCategoryFirst + n - 2), categories);
        cat_layout->addWidget(boxes_[static_cast<std::size_t>(n - 1)]);
    }
    for (int n = 1; n <= RepModel::kBoxes; ++n) {
        QCheckBox* box = boxes_[static_cast<std::size_t>(n - 1)];
        box->setObjectName(QString("C%1").arg(n));
        box->setChecked(model_.Box(n));
        QObject::connect(box, &QCheckBox::clicked, this,
                         [this, n](bool on) { model_.BoxClick(n, on); });
    }
    column->addWidget(categories);

    std::tie(ok_btn_, cancel_btn_) = AddOkCancelRow(this, column);
    column->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    QObject::connect(cancel_btn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

TRepForm::~TRepForm() {
    RunDestroyActions();
}

void TRepForm::FormShow() {
    model_.FormShow();
    for (int n = 1; n <= RepModel::kBoxes; ++n) {
        // Signals are blocked while each box's state is written from the model.
        const QSignalBlocker block(boxes_[static_cast<std::size_t>(n - 1)]);
        boxes_[static_cast<std::size_t>(n - 1)]->setChecked(model_.Box(n));
    }
    edit1_->setText(QString::fromStdString(model_.DaysText()));
}

bool TRepForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edit1_ && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const QString typed = key->text();
        // Keys without a character (arrows, Delete, Tab, Enter, Escape) pass.
        if (key->key() != Qt::Key_Backspace && typed.size() == 1 && typed[0].isPrint()) {
            const ushort code = typed[0].unicode();
            // Characters beyond ASCII all become one fixed byte before DaysKeyPasses judges them.
            const char c = code < 0x80 ? static_cast<char>(code) : '\x7F';
            if (!RepModel::DaysKeyPasses(c)) {
                // A rejected key is swallowed before the edit receives it.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TRepForm::days_changed(const QString& text) {
    // The model returns the text to show. The edit is rewritten only if that text differs, and the
    // cursor is then put at its end.
    const std::string shown = model_.DaysChange(StationText(text));
    if (QString::fromStdString(shown) != text) {
        edit1_->setText(QString::fromStdString(shown));
        edit1_->setCursorPosition(static_cast<int>(shown.size()));
    }
}

void TRepForm::OKBtnClick() {
    if (ended_) {
        return;
    }
    ended_ = true;
    model_.OKBtnClick();
    // close() leads to closeEvent, where ended_ is already set, so Cancel is not sent as well.
    close();
}

void TRepForm::CancelBtnClick() {
    if (ended_) {
        return;
    }
    ended_ = true;
    model_.CancelBtnClick();
    close();
}

void TRepForm::closeEvent(QCloseEvent* e) {
    // The close box: as Cancel.
    if (!ended_) {
        ended_ = true;
        model_.CancelBtnClick();
    }
    e->accept();
}

} // namespace station
