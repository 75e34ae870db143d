#include "app/BackdropLabel.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPicture>
#include <QRegion>
#include <QStyle>

namespace kestrin {

BackdropLabel::BackdropLabel(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

BackdropLabel::~BackdropLabel() {
    if (pacer_) pacer_->withdraw(*this);
}

void BackdropLabel::setText(const QString& text) {
    atNextFrame([this, &text] { QLabel::setText(text); });
}

void BackdropLabel::clear() {
    atNextFrame([this] { QLabel::clear(); });
}

template <typename Change>
void BackdropLabel::atNextFrame(Change change) {
    FramePacer* pacer = isVisible() && updatesEnabled() ? FramePacer::of(*this) : nullptr;
    if (!pacer) {
        change();
        return;
    }
    // QLabel marks itself with update(), which does nothing while updates are disabled; the
    // attribute alone, as setUpdatesEnabled(true) would repaint the label at once.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    change();
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (pacer_ && pacer_ != pacer) pacer_->withdraw(*this);
    pacer_ = pacer;
    if (shown())
        pacer->withdraw(*this);
    else
        pacer->ask(*this);
}

bool BackdropLabel::atFrame() {
    if (shown()) return false;
    update();
    return isVisible();
}

bool BackdropLabel::plain() const {
    return textFormat() == Qt::PlainText && frameShape() == QFrame::NoFrame && margin() == 0 &&
           indent() < 0 && !buddy() && pixmap().isNull() && picture().isNull() && !movie();
}

bool BackdropLabel::shown() const {
    return painted_ && *painted_ == text() && plain();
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
    const bool plain = this->plain();
    // What the window shows of the label from now on: a grab() paints a picture instead.
    QBackingStore* store = backingStore();
    if (store && redirected(nullptr) == store->paintDevice()) {
        if (!plain)
            painted_.reset();
        else if ((QRegion(rect()) - event->region()).isEmpty())
            painted_ = text();
        else if (painted_ != text())
            painted_.reset();  // part of it the old text, part the new
        if (pacer_ && shown()) pacer_->withdraw(*this);
    }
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
            if (event->type() == QEvent::ParentChange) {
                // Another window, another pacer and another paint.
                if (pacer_) pacer_->withdraw(*this);
                painted_.reset();
            }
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
