// What the settings forms share: Escape runs a form's Cancel while a close runs none.
#include "ui/common/settings_dialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace station {
namespace {

void key(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

// Cancel counts and closes, as the forms' Cancel does after its model's.
struct Form : SettingsForm {
    int cancels = 0;
    void CancelBtnClick() override {
        ++cancels;
        close();
    }
};

TEST(SettingsForm, EscapeIsCancelACloseIsNot) {
    const struct {
        const char* what;
        bool escape;
        int cancels;
    } cases[] = {{"Escape", true, 1}, {"close", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        form.show();
        if (c.escape) {
            key(&form, Qt::Key_Escape);
        } else {
            form.close();
        }
        EXPECT_EQ(form.cancels, c.cancels);
        EXPECT_FALSE(form.isVisible());
    }
}

} // namespace
} // namespace station
