// What a grab of the screen shows of the notice window: its heading's area painted with the
// notice's yellow face and the heading's dark text (the face alone is not enough: a yellow
// window without text is not the notice).
#pragma once

#include "ui/common/info_form.h"

#include <QImage>
#include <QLabel>
#include <QRect>
#include <gtest/gtest.h>

namespace station::test {

// The heading's rectangle on the screen, taken while the notice is open.
inline QRect NoticeHeadingOnScreen(const InfoNotice& notice) {
    const TFormInfo* form = notice.FormInfo();
    if (form == nullptr) {
        return {};
    }
    const QLabel* text1 = form->Text1();
    return {text1->mapToGlobal(QPoint(0, 0)), text1->size()};
}

inline ::testing::AssertionResult NoticeHeadingPainted(const QImage& screen, const QRect& heading) {
    if (screen.isNull() || heading.isEmpty() || !screen.rect().contains(heading)) {
        return ::testing::AssertionFailure() << "no grab, or the heading is off the screen";
    }
    int yellow = 0;
    int dark = 0;
    for (int y = heading.top(); y <= heading.bottom(); ++y) {
        for (int x = heading.left(); x <= heading.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            yellow += c.red() > 230 && c.green() > 230 && c.blue() < 40 ? 1 : 0;
            dark += c.red() < 80 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    }
    const int area = heading.width() * heading.height();
    if (yellow <= area / 2 || dark <= 20) {
        return ::testing::AssertionFailure()
               << "yellow " << yellow << " of " << area << " pixels, dark " << dark;
    }
    return ::testing::AssertionSuccess();
}

} // namespace station::test
