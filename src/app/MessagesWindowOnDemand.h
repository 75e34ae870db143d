#pragma once

#include <QObject>

namespace kestrin {

class frmMain;
class MessagesWindow;
class SingleInstance;

// The Messages window, made the first time the owner asks for it (a double-click on the count
// panel, the tray's "Messages…", a notification, a later start with --messages): a machine whose
// window is never opened pays nothing for it at start, whatever the folder holds. Once made, the
// window answers the panel and the machine's requests itself. GUI thread only.
class MessagesWindowOnDemand : public QObject {
  public:
    MessagesWindowOnDemand(frmMain& machine, SingleInstance& instance);

    // The window, nullptr until it was first asked for.
    MessagesWindow* window() const { return window_; }
    // Makes the window when it does not exist yet, and shows it in front.
    void open();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    frmMain& machine_;
    MessagesWindow* window_ = nullptr;
    QMetaObject::Connection requested_;
};

}  // namespace kestrin
