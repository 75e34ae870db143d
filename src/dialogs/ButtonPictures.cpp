#include "dialogs/ButtonPictures.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>
#include <functional>

namespace kestrin {

namespace {

enum class Ink { Glyph, Dot };

bool isDark(const QColor& face) {
    return face.lightness() < 128;
}

// The colour of a shape on the application's button face, read when it is drawn, so a change
// of theme shows at the next paint. A disabled button's shape, whatever its ink, takes the
// palette's disabled text colour, as the text of a disabled button does.
QColor inkColour(Ink ink, QIcon::Mode mode) {
    const QPalette palette = QGuiApplication::palette();
    if (mode == QIcon::Disabled) return palette.color(QPalette::Disabled, QPalette::ButtonText);
    const bool dark = isDark(palette.color(QPalette::Active, QPalette::Button));
    if (ink == Ink::Glyph)
        return dark ? palette.color(QPalette::Active, QPalette::ButtonText) : QColor(Qt::black);
    return dark ? QColor(255, 96, 96) : QColor(128, 0, 0);
}

// One shape in a fixed design box, scaled to the rectangle it is painted in.
class ShapeEngine : public QIconEngine {
  public:
    ShapeEngine(QSizeF box, Ink ink, QPainterPath shape)
        : box_(box), ink_(ink), shape_(std::move(shape)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / box_.width(), rect.height() / box_.height());
        painter->fillPath(shape_, inkColour(ink_, mode));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels here: the icon has already multiplied it by `scale`.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            paint(&painter, picture.rect(), mode, state);
        }
        picture.setDevicePixelRatio(scale);
        return picture;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new ShapeEngine(box_, ink_, shape_); }
    QString key() const override { return QStringLiteral("KestrinButtonPicture"); }

  private:
    QSizeF box_;
    Ink ink_;
    QPainterPath shape_;
};

ButtonPicture picture(QSize box, Ink ink, const std::function<void(QPainterPath&)>& draw) {
    QPainterPath shape;
    draw(shape);
    return {QIcon(new ShapeEngine(box, ink, shape)), box};
}

}  // namespace

ButtonPicture playPicture() {
    return picture({26, 17}, Ink::Glyph, [](QPainterPath& s) {
        s.addPolygon(QPolygonF({QPointF(9, 2), QPointF(9, 15), QPointF(17.5, 8.5)}));
        s.closeSubpath();
    });
}

ButtonPicture stopPicture() {
    return picture({27, 17}, Ink::Glyph, [](QPainterPath& s) { s.addRect(QRectF(8, 3, 11, 11)); });
}

ButtonPicture recordPicture() {
    return picture({24, 17}, Ink::Dot, [](QPainterPath& s) { s.addEllipse(QRectF(6, 3, 12, 12)); });
}

}  // namespace kestrin
