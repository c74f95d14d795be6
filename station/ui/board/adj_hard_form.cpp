/*
 * Builds the board map dialog as four group boxes in a 2×2 grid, each with an address row and a
 * board row. That gives eight label and list pairs, and each pair's index e = 2·g + i is also its
 * HrdEntry value. The lists are filled from AdjHardModel::Items and report each index change
 * straight to model_.Select. FormShow titles everything and loads each list's selection from the
 * model with signals blocked. OK saves first and stays open if the save fails; FormDestroy reports
 * a failed save after the dialog has gone.
 */
#include "adj_hard_form.h"

#include "base/language_lines.h"
#include "ui/common/ok_cancel_row.h"
#include "ui/common/qt_text.h"
#include "ui/common/save_failure.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace station {
namespace L = adj_hard_lines;
namespace {

// prefix also builds the object names, e.g. "Sens" gives "Sens_Adr_CB" and "Sens_Chanel_L".
struct Group {
    const char* name;
    const char* prefix; // of the lists' and labels' names
};
// The entry order must match kGroupLines and the entry index: group g owns entries 2g and 2g+1.
constexpr Group kGroups[4] = {
    {"Comm_GB", "Comm"}, {"DAC_GB", "DAC"}, {"Sens_GB", "Sens"}, {"UPR_GB", "Upr"}};
constexpr int kGroupLines[4] = {L::kCommGroup, L::kDacGroup, L::kSensGroup, L::kUprGroup};

} // namespace

TAdjHardForm::TAdjHardForm(const BaseState& base, SettingsState& settings, BoardControl* control,
                           QWidget* parent)
    : SettingsForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowStaysOnTopHint),
      lang_(base.LangList), model_(base, settings, control) {
    setObjectName("AdjHardForm");
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int g = 0; g < 4; ++g) {
        QGroupBox* box = groups_[static_cast<std::size_t>(g)] = new QGroupBox(this);
        box->setObjectName(kGroups[g].name);
        auto* rows = new QGridLayout(box);
        for (int i = 0; i < 2; ++i) {
            // Worked example: g = 2 ("Sens") with i = 0 gives e = 4, so the Sens_Adr list is
            // passed HrdEntry value 4.
            const auto e = static_cast<std::size_t>(2 * g + i);
            const QString stem = QString(kGroups[g].prefix) + (i == 0 ? "_Adr" : "_Chanel");
            labels_[e] = new QLabel(box);
            labels_[e]->setObjectName(stem + "_L");
            lists_[e] = new QComboBox(box);
            lists_[e]->setObjectName(stem + "_CB");
            // Not editable, so a list value can only be one of the model's items.
            lists_[e]->setEditable(false);
            for (const std::string& item : AdjHardModel::Items(static_cast<HrdEntry>(e))) {
                lists_[e]->addItem(QString::fromStdString(item));
            }
            rows->addWidget(labels_[e], i, 0);
            rows->addWidget(lists_[e], i, 1);
            // e is captured by value, so each list reports its own entry. The index goes to the
            // model unchanged; the model decides the stored number.
            connect(lists_[e], &QComboBox::currentIndexChanged, this,
                    [this, e](int index) { model_.Select(static_cast<HrdEntry>(e), index); });
        }
        // Two columns: g = 3 lands in row 1, column 1.
        grid->addWidget(box, g / 2, g % 2);
    }
    column->addLayout(grid);
    std::tie(ok_btn_, cancel_btn_) = AddOkCancelRow(this, column);
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok_btn_, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel_btn_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

TAdjHardForm::~TAdjHardForm() {
    RunDestroyActions();
}

void TAdjHardForm::FormShow() {
    setWindowTitle(LangText(lang_, L::kTitle));
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        groups_[g]->setTitle(LangText(lang_, kGroupLines[g]));
    }
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        // Even entries are address rows and odd entries are board rows, matching i in the
        // constructor.
        labels_[i]->setText(LangText(lang_, i % 2 == 0 ? L::kAddress : L::kBoard));
    }
    model_.FormShow();
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        // The blocker keeps loading the model's selection from calling Select back.
        const QSignalBlocker block(lists_[i]);
        lists_[i]->setCurrentIndex(model_.Selected(static_cast<HrdEntry>(i)));
    }
    // The texts came now: the size follows them.
    layout()->activate();
    // The dialog is centred after activate so that rect() has its final size. With no primary
    // screen it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

void TAdjHardForm::OKBtnClick() {
    // On a failed save the user is told and the dialog stays open with its map; model_.OKBtnClick
    // is not called.
    if (!model_.Save()) {
        TellNotSaved(lang_, kLineHrdIniNotSaved, lang_[L::kTitle]);
        return;
    }
    model_.OKBtnClick();
    close();
}

void TAdjHardForm::CancelBtnClick() {
    model_.CancelBtnClick();
    close();
}

void TAdjHardForm::FormDestroy() {
    // A failed save here is reported after the dialog has gone, because the dialog is already
    // being destroyed.
    if (!model_.FormDestroy()) {
        TellNotSavedLater(lang_, kLineHrdIniNotSaved, lang_[L::kTitle]);
    }
}

} // namespace station
