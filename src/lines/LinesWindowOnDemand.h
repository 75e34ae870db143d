#pragma once

#include <QObject>
#include <QPointer>

#include "lines/LinesWindow.h"

class QWidget;

namespace kestrin {
class SingleInstance;
}

namespace kestrin::lines {

// The Lines window, made the first time the owner asks for it: the tray's "Lines…", the
// Messages window's button (both through LinesEntry), and --lines in this start or in a later
// one, which hands the word "lines" over to the running instance. GUI thread only.
class LinesWindowOnDemand : public QObject {
  public:
    LinesWindowOnDemand(LinesWindow::Services services, SingleInstance& instance, QWidget& beside);

    // The window, nullptr until it was first asked for.
    LinesWindow* window() const { return window_; }
    // Makes the window when it does not exist yet, and shows it in front.
    void open();

  private:
    LinesWindow::Services services_;
    QWidget& beside_;
    QPointer<LinesWindow> window_;
};

}  // namespace kestrin::lines
