#include "app/BackdropLabel.h"

#include <QEvent>
#include <QPainter>

namespace kestrin {

BackdropLabel::BackdropLabel(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackdropLabel::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatio();
    if (backdrop_.isNull() || backdrop_.devicePixelRatio() != ratio ||
        backdrop_.deviceIndependentSize() != QSizeF(size())) {
        QPixmap picture(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        // The parent alone, its background included, as it shows where the label lies.
        if (QWidget* under = parentWidget())
            under->render(&picture, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        backdrop_ = picture;
    }
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, backdrop_);
    }
    QLabel::paintEvent(event);
}

void BackdropLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LanguageChange:
        case QEvent::EnabledChange:
        case QEvent::ActivationChange:
        case QEvent::ParentChange:
            backdrop_ = QPixmap();
            break;
        default:
            break;
    }
    QLabel::changeEvent(event);
}

void BackdropLabel::moveEvent(QMoveEvent* event) {
    // Elsewhere on the parent, the look beneath is another.
    backdrop_ = QPixmap();
    QLabel::moveEvent(event);
}

}  // namespace kestrin
