#pragma once

#include <initializer_list>
#include <utility>

class QLabel;
class QWidget;

namespace kestrin {

// What a screen reader says for the main window's controls. The count panel reads as "2
// messages waiting"; a caller value reads with its caption ("Name: Alice Example"), whatever
// text the machine puts in it later; the window itself reads as a window with its title.
// Any other window of the program reads so too: as a window, named by its title.
void describeWindow(QWidget& window);

void describeMainWindow(QWidget& window, QLabel& count,
                        std::initializer_list<std::pair<QLabel*, const QLabel*>> captionedValues);

}  // namespace kestrin
