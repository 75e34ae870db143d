#pragma once

#include <QObject>
#include <QPixmap>

class QSystemTrayIcon;

namespace kestrin {

class frmMain;
class MessageWaiting;
class DesktopNotifier;
class MachineStatus;
class RemoteAlerts;

// The picture of the tray icon: the desk telephone with the number of waiting messages in a
// red badge (no badge while there are none).
QPixmap trayPicture(int count, int size = 32);

// Message waiting on the desktop: a tray icon with the message count where the desktop has a
// tray, and a desktop notification for each new message where it has a notification service.
// Where either is missing, that part does nothing, silently.
class Tray : public QObject {
    Q_OBJECT
  public:
    explicit Tray(frmMain& window);

    MessageWaiting& model() const { return *model_; }
    // The tray icon, or nullptr when the desktop has no tray.
    QSystemTrayIcon* icon() const { return icon_; }
    RemoteAlerts& remote() const { return *remote_; }

    // The tooltip: the message count (and the calls missed since the owner last looked at
    // them) and what the machine is doing.
    QString toolTip() const;

  private:
    void showCount(int count);
    void showToolTip();
    // A call was missed: the notification says it, with how many messages and missed calls wait.
    void notifyMissed(int missed);

    frmMain& window_;
    MessageWaiting* model_;
    DesktopNotifier* notifier_;
    MachineStatus* status_;
    RemoteAlerts* remote_;
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace kestrin
