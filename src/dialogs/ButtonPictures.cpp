#include "dialogs/ButtonPictures.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <functional>

namespace kestrin {

namespace {

// Drawn without antialiasing: a blended edge pixel would be neither the shape's colour nor the
// mask colour and would show as a grey fringe on the button face.
QPixmap masked(int width, int height, const std::function<void(QPainter&)>& draw) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        draw(p);
    }
    QPixmap picture = QPixmap::fromImage(image);
    picture.setMask(picture.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return picture;
}

}  // namespace

QPixmap playPicture() {
    return masked(26, 17, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygon({QPoint(9, 2), QPoint(9, 14), QPoint(17, 8)}));
    });
}

QPixmap stopPicture() {
    return masked(27, 17, [](QPainter& p) { p.fillRect(QRect(8, 3, 11, 11), Qt::black); });
}

QPixmap recordPicture() {
    return masked(24, 17, [](QPainter& p) {
        const QColor darkRed(128, 0, 0);
        p.setPen(darkRed);
        p.setBrush(darkRed);
        p.drawEllipse(QRect(6, 3, 11, 11));
    });
}

}  // namespace kestrin
