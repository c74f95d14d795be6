// The small pictures of the station's picture buttons, drawn by the program at whatever size
// the button has: a record mark, a settings mark, a grid of points and the points struck out.
// Each picture shows a latched (checked) button sunken and dark, and a disabled one grey.
#pragma once

#include <QIcon>

class QAbstractButton;

namespace station {

enum class ButtonPicture { Record, Settings, PointGrid, NoPoints };

// The picture as an icon that paints itself at any size, in every mode and state.
QIcon ButtonIcon(ButtonPicture picture);
// Gives `button` the picture, filling it (inside a 2 px border) at its present size; called
// again after the button is resized.
void SetButtonPicture(QAbstractButton& button, ButtonPicture picture);

} // namespace station
