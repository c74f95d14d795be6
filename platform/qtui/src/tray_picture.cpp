/*
 * Gives the program's window icon once it has one; otherwise paints a 32 by 32 transparent square
 * holding a dark blue ringed disc with a light blue centre.
 */
#include "platform/tray_picture.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace platform {

QIcon tray_picture() {
    if (!QApplication::windowIcon().isNull()) {
        return QApplication::windowIcon();
    }
    QPixmap lens(32, 32);
    lens.fill(Qt::transparent);
    QPainter p(&lens);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x20, 0x40, 0x80));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(3, 3, 26, 26);
    p.setBrush(QColor(0x90, 0xD0, 0xFF));
    p.drawEllipse(11, 11, 10, 10);
    return QIcon(lens);
}

} // namespace platform
