/*
 * Builds the OK/Cancel row: a stretch pushes both buttons right, OK is made the default so Return
 * in the form presses it, and the row is appended to the column.
 */
#include "ui/common/ok_cancel_row.h"

#include <QHBoxLayout>

namespace station {

std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QWidget* form, QBoxLayout* column) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK", form);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8(kCancelCaption), form);
    cancel->setObjectName("CancelBtn");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    return {ok, cancel};
}

} // namespace station
