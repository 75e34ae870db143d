#pragma once

#include <QIcon>
#include <QSize>

namespace kestrin {

// The pictures of the Record Greeting buttons, drawn as shapes at whatever size and pixel ratio
// the button asks for, so they stay sharp on a high-density screen. On a light button face they
// are black (the dot dark red); on a dark face they take the face's text colour (the dot a
// lighter red), so they never vanish into a dark theme. On a disabled button they take the
// palette's disabled text colour on either face.
struct ButtonPicture {
    QIcon icon;
    QSize size;  // the size the button shows it at, in device-independent pixels
};

ButtonPicture playPicture();    // a triangle pointing right, 26x17
ButtonPicture stopPicture();    // a filled square, 27x17
ButtonPicture recordPicture();  // a filled circle, 24x17

}  // namespace kestrin
