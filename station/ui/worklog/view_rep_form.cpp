/*
 * Builds the work-log viewer around a ViewRepModel that owns the day list, the chosen day and the
 * category filter; the form only displays the model. A click on the day list or a category box
 * goes into the model first, then show_day redraws the day label and the text from the model.
 * FormShow refills the list on every show, and closeEvent calls the model's FormClose at most once
 * per form.
 */
#include "view_rep_form.h"

#include "base/work_log_lines.h"
#include "ui/common/qt_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace station {

TViewRepForm::TViewRepForm(const BaseState& base, QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), model_(base) {
    setObjectName("ViewRepForm");
    setWindowTitle(QtText(model_.Caption()));
    const LanguageList& lang = model_.Lang();
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;

    auto* day_group = new QGroupBox(LangText(lang, work_log_lines::kTimeGroup), this);
    day_group->setObjectName("GroupBox1");
    auto* day_layout = new QVBoxLayout(day_group);
    label1_ = new QLabel(day_group);
    label1_->setObjectName("Label1");
    lb1_ = new QListWidget(day_group);
    lb1_->setObjectName("LB1");
    lb1_->setFixedWidth(110);
    day_layout->addWidget(label1_);
    day_layout->addWidget(lb1_, 1);
    left->addWidget(day_group, 1);
    // The clicked row equals the index in model_.Days(), because FormShow adds the days to the
    // list in that order.
    QObject::connect(lb1_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        model_.ChooseDay(lb1_->row(item));
        show_day();
    });

    auto* categories = new QGroupBox(LangText(lang, work_log_lines::kCategoryGroup), this);
    categories->setObjectName("GroupBox2");
    auto* cat_layout = new QVBoxLayout(categories);
    for (int c = ViewRepModel::kFirstCategory; c <= ViewRepModel::kLastCategory; ++c) {
        auto* box =
            new QCheckBox(LangText(lang, work_log_lines::kCategoryFirst + c - 2), categories);
        box->setObjectName(QString("C%1").arg(c));
        cat_layout->addWidget(box);
        QObject::connect(box, &QCheckBox::clicked, this, [this, c](bool on) {
            model_.CategoryClick(c, on);
            show_day();
        });
        // Stored at c - kFirstCategory, the same index C() computes.
        boxes_[static_cast<std::size_t>(c - ViewRepModel::kFirstCategory)] = box;
    }
    left->addWidget(categories);
    row->addLayout(left);

    auto* lines = new QGroupBox(LangText(lang, work_log_lines::kViewerLinesGroup), this);
    lines->setObjectName("GroupBox3");
    auto* lines_layout = new QVBoxLayout(lines);
    re1_ = new QPlainTextEdit(lines);
    re1_->setObjectName("RE1");
    re1_->setReadOnly(true);
    re1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    re1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    re1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lines_layout->addWidget(re1_);
    row->addWidget(lines, 1);
    resize(640, 400);
}

TViewRepForm::~TViewRepForm() {
    RunDestroyActions();
}

void TViewRepForm::FormShow() {
    model_.FormShow();
    // Cleared first, so showing the form again does not list each day twice.
    lb1_->clear();
    for (const std::string& day : model_.Days()) {
        lb1_->addItem(QtText(day));
    }
    show_day();
}

void TViewRepForm::show_day() {
    label1_->setText(QtText(model_.Day()));
    QString text;
    for (const std::string& line : model_.Lines()) {
        text += QtText(line);
        text += '\n';
    }
    // Each line was given a trailing newline; chopping the last one turns lines "a" and "b" into
    // "a\nb".
    if (!text.isEmpty()) {
        text.chop(1);
    }
    re1_->setPlainText(text);
    // Cursor to the start and the document marked unmodified, so each day opens at its first line.
    re1_->moveCursor(QTextCursor::Start);
    re1_->document()->setModified(false);
}

void TViewRepForm::closeEvent(QCloseEvent* e) {
    // `closed_` ensures a second close event does not call FormClose again and write a second
    // closing line.
    if (!closed_) {
        closed_ = true;
        model_.FormClose();
    }
    e->accept();
}

} // namespace station
