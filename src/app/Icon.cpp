/*
 * Paints the telephone as vector shapes on a grid of 32 by 32 units and gathers several sizes into
 * one icon. Later shapes cover earlier ones, so the drawing order matters.
 */
#include "app/Icon.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrin {

QPixmap deskTelephone(int size) {
    QPixmap pm(size, size);
    // A new pixmap holds undefined content until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates from here on are grid units: at size 64 the factor is 2, and the 1.2 pen comes
    // out 2.4 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    const QColor yellow(255, 255, 0);
    const QColor outline(0, 0, 0);
    p.setPen(QPen(outline, 1.2));
    p.setBrush(yellow);

    // The body: a trapezoid standing on the desk.
    QPainterPath body;
    body.moveTo(5, 29);
    body.lineTo(27, 29);
    body.lineTo(23, 15);
    body.lineTo(9, 15);
    body.closeSubpath();
    p.drawPath(body);

    // The handset lying across the cradle.
    QPainterPath handset;
    handset.moveTo(2, 12);
    handset.cubicTo(2, 5, 30, 5, 30, 12);
    handset.lineTo(30, 15);
    handset.lineTo(23, 15);
    handset.lineTo(22, 11);
    handset.cubicTo(18, 9.5, 14, 9.5, 10, 11);
    handset.lineTo(9, 15);
    handset.lineTo(2, 15);
    handset.closeSubpath();
    p.drawPath(handset);

    // The dial.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 22), 4.5, 4.5);
    p.setBrush(outline);
    p.drawEllipse(QPointF(16, 22), 1.2, 1.2);
    return pm;
}

QIcon kestrinIcon() {
    QIcon icon;
    for (int s : {16, 32, 48, 64, 128}) icon.addPixmap(deskTelephone(s));
    return icon;
}

}  // namespace kestrin
