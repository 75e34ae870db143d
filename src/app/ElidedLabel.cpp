/*
 * Cuts the text to the current width at each paint, so a resize or new font needs no handling
 * here; text() stays whole.
 */
#include "app/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace kestrin {

void ElidedLabel::paintEvent(QPaintEvent*) {
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    setToolTip(shown == text() ? QString() : text());
    QPainter painter(this);
    style()->drawItemText(&painter, room, alignment(), palette(), isEnabled(), shown,
                          foregroundRole());
}

}  // namespace kestrin
