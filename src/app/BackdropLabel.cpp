#include "app/BackdropLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPicture>
#include <QStyle>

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
    // Plain text on no frame, as these labels are, is drawn as QLabel draws it, with the same
    // painter; an empty text leaves the look beneath alone. Anything else QLabel draws itself.
    const bool plain = textFormat() == Qt::PlainText && frameShape() == QFrame::NoFrame &&
                       margin() == 0 && indent() < 0 && !buddy() && pixmap().isNull() &&
                       picture().isNull() && !movie();
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, backdrop_);
        if (plain) {
            if (text().isEmpty()) return;
            const QString& shown = text();
            const Qt::LayoutDirection direction =
                shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
            int flags = int(QStyle::visualAlignment(direction, alignment())) |
                        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight
                                                      : Qt::TextForceRightToLeft);
            if (wordWrap()) flags |= Qt::TextWordWrap;
            style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), shown,
                                  foregroundRole());
            return;
        }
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
