/*
 * Draws four small button pictures with QPainter at whatever size is asked for, wrapped in a
 * QIconEngine so that a QIcon repaints them for every size, mode and state. PictureEngine::paint
 * picks the colours through ink_of. It paints the sunken face first when the state is On, then
 * hands the painter to the drawing function of its picture. pixmap renders into a transparent
 * pixmap through the same paint. SetButtonPicture installs the icon only on a button that has
 * none, and sizes it to the button's smaller side less 4 px.
 */
#include "ui/common/button_pictures.h"

#include <QAbstractButton>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace station {
namespace {

// Colours of a picture by the button's mode: red and dark grey marks, all grey when disabled.
struct Ink {
    QColor mark;   // the picture's main colour
    QColor accent; // its second colour
};

// Disabled wins over the picture, so every picture is grey then. Otherwise Record is red over dark
// red, NoPoints is dark grey struck in red, and Settings and PointGrid are dark grey with a blue
// accent.
Ink ink_of(ButtonPicture picture, QIcon::Mode mode) {
    if (mode == QIcon::Disabled) {
        return {QColor(160, 160, 160), QColor(190, 190, 190)};
    }
    switch (picture) {
    case ButtonPicture::Record:
        return {QColor(220, 0, 0), QColor(120, 0, 0)};
    case ButtonPicture::NoPoints:
        return {QColor(40, 40, 40), QColor(220, 0, 0)};
    default:
        return {QColor(40, 40, 40), QColor(0, 90, 200)};
    }
}

// The dot is 70% of the smaller side, centred, outlined in the accent at a tenth of its size but
// at least 1 px. A 20x24 rect gives d = 14, a pen of 1.4 and a dot spanning 3..17 across.
void draw_record(QPainter& p, const QRectF& r, const Ink& ink) {
    const qreal d = std::min(r.width(), r.height()) * 0.7;
    const QRectF dot(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
    p.setPen(QPen(ink.accent, std::max<qreal>(1.0, d / 10)));
    p.setBrush(ink.mark);
    p.drawEllipse(dot);
}

// Three slider lines with their knobs: the settings of the window.
void draw_settings(QPainter& p, const QRectF& r, const Ink& ink) {
    // With s = 20 the lines run 8 px either side of the centre, the knobs are 4.4 px squares and
    // the rows sit at -6, 0 and +6. The first knob is 65% along, at left + 10.4.
    const qreal s = std::min(r.width(), r.height());
    const qreal left = r.center().x() - s * 0.4;
    const qreal right = r.center().x() + s * 0.4;
    const qreal knob = std::max<qreal>(2.0, s * 0.22);
    const qreal positions[] = {0.65, 0.3, 0.55};
    for (int i = 0; i < 3; ++i) {
        const qreal y = r.center().y() + (i - 1) * s * 0.3;
        // The pen is set again on each row because the knob before it left NoPen.
        p.setPen(QPen(ink.mark, std::max<qreal>(1.0, s / 12)));
        p.drawLine(QPointF(left, y), QPointF(right, y));
        const qreal x = left + (right - left) * positions[i];
        p.setPen(Qt::NoPen);
        p.setBrush(ink.accent);
        p.drawRect(QRectF(x - knob / 2, y - knob / 2, knob, knob));
    }
}

void draw_points(QPainter& p, const QRectF& r, const Ink& ink, bool struck) {
    const qreal s = std::min(r.width(), r.height());
    const qreal step = s * 0.3;
    const qreal dot = std::max<qreal>(1.5, s * 0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.mark);
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            p.drawEllipse(QPointF(r.center().x() + i * step, r.center().y() + j * step), dot / 2,
                          dot / 2);
        }
    }
    if (struck) {
        p.setPen(QPen(ink.accent, std::max<qreal>(1.5, s / 9), Qt::SolidLine, Qt::RoundCap));
        const qreal a = s * 0.4;
        p.drawLine(r.center() + QPointF(-a, -a), r.center() + QPointF(a, a));
        p.drawLine(r.center() + QPointF(-a, a), r.center() + QPointF(a, -a));
    }
}

class PictureEngine final : public QIconEngine {
public:
    explicit PictureEngine(ButtonPicture picture) : picture_(picture) {}

    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // save and restore hand the caller's painter back unchanged, although the pen, brush and
        // hints change here.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect);
        if (state == QIcon::On) {
            // Latched: the whole face dark and sunken, lit from below right.
            p->fillRect(r, QColor(150, 150, 150));
            p->setPen(QPen(QColor(60, 60, 60), 1));
            p->drawLine(r.topLeft(), r.topRight());
            p->drawLine(r.topLeft(), r.bottomLeft());
        }
        const Ink ink = ink_of(picture_, mode);
        switch (picture_) {
        case ButtonPicture::Record:
            draw_record(*p, r, ink);
            break;
        case ButtonPicture::Settings:
            draw_settings(*p, r, ink);
            break;
        case ButtonPicture::PointGrid:
            draw_points(*p, r, ink, false);
            break;
        case ButtonPicture::NoPoints:
            draw_points(*p, r, ink, true);
            break;
        }
        p->restore();
    }

    // The transparent fill keeps every pixel the picture does not draw see-through on the button.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // picture_ is the engine's only state, so a clone made from it draws exactly as the original
    // does.
    QIconEngine* clone() const override { return new PictureEngine(picture_); }

private:
    ButtonPicture picture_;
};

} // namespace

QIcon ButtonIcon(ButtonPicture picture) {
    return QIcon(new PictureEngine(picture));
}

void SetButtonPicture(QAbstractButton& button, ButtonPicture picture) {
    // An icon already on the button is kept, so calling this again after a resize changes only the
    // size.
    if (button.icon().isNull()) {
        button.setIcon(ButtonIcon(picture));
    }
    // Uses the smaller side less 4 px, never below 1. A 30x26 button gets 22x22, a 3x3 button gets
    // 1x1.
    const int side = std::max(1, std::min(button.width(), button.height()) - 4);
    button.setIconSize(QSize(side, side));
}

} // namespace station
