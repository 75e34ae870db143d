#pragma once

#include <QPixmap>

namespace kestrin {

// The pictures of the Record Greeting buttons. Each is drawn on white, and white is its mask
// colour, so the button face shows through everywhere but the shape.
QPixmap playPicture();    // a black triangle pointing right, 26x17
QPixmap stopPicture();    // a black filled rectangle, 27x17
QPixmap recordPicture();  // a dark red filled circle, 24x17

}  // namespace kestrin
