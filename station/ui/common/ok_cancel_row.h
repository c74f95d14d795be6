// The OK and Cancel buttons at the bottom right of a settings form.
#pragma once

#include <QBoxLayout>
#include <QPushButton>
#include <utility>

namespace station {

// The caption of the settings forms' Cancel buttons (UTF-8), in the station's language.
inline constexpr char kCancelCaption[] = "Отмена";

// Adds a row of "OK" (the default, named "OKBtn") and Cancel ("CancelBtn"), both children of
// `form`, at the right end of `column`; answers the two buttons, OK first.
std::pair<QPushButton*, QPushButton*> AddOkCancelRow(QWidget* form, QBoxLayout* column);

} // namespace station
