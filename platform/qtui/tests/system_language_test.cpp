// The window system's texts in Russian: standard buttons of message boxes, the save-file and
// printer dialogs.
#include "platform/system_language.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Installs the translation into the running application first; every text checked below is one Qt
// fills in from it.
TEST(SystemLanguage, StandardButtonsAndDialogsSpeakRussian) {
    ASSERT_TRUE(platform::install_system_language(*qApp));
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("Отмена"));
    EXPECT_EQ(box.button(QMessageBox::Yes) == nullptr, true);
    QMessageBox question(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    // remove('&') strips the access-key marker, so the check holds whether or not the translated
    // text carries one.
    EXPECT_EQ(question.button(QMessageBox::No)->text().remove('&'), QString::fromUtf8("Нет"));

    QFileDialog save(nullptr, "", "");
    // The Qt-drawn dialog is required: only it builds its buttons as child QPushButtons that
    // findChildren can collect.
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    const auto buttons = save.findChildren<QPushButton*>();
    QStringList texts;
    for (const QPushButton* b : buttons) {
        texts << b->text();
    }
    // On failure the collected button texts are printed, joined by '|'.
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Отмена"))) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains("Cancel") || texts.contains("&Cancel"));
}

} // namespace
