#pragma once

#include <QObject>

namespace kestrin {

// Where the machine's windows ask for the Lines window, which is a module of its own: the tray's
// "Lines…", the Messages window's button and a later start with --lines raise requested(), and
// the program answers it by showing the window. Without an answer (the tests of the machine
// alone) nothing happens. GUI thread only.
class LinesEntry : public QObject {
    Q_OBJECT
  public:
    static LinesEntry& instance();
    // Whether the program shows a Lines window for the request.
    static bool answered();
    static void request();

    Q_SIGNAL void requested();
};

}  // namespace kestrin
