#pragma once

#include <QRect>
#include <QWidget>

namespace kestrin {

// Window layouts are given in twips (1/1440 inch); pixels = twips x logical DPI / 1440.
inline int twipsToPixels(const QWidget* w, int twips) {
    return (twips * w->logicalDpiX() + 720) / 1440;
}

inline void placeTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsToPixels(w, left), twipsToPixels(w, top), twipsToPixels(w, width),
                   twipsToPixels(w, height));
}

}  // namespace kestrin
