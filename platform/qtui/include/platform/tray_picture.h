// The picture of the notification-area icons: the application's icon, or a plain lens when the
// program has none.
#pragma once

#include <QIcon>

namespace platform {

QIcon tray_picture();

} // namespace platform
