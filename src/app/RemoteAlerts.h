#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace platform::desktop {
class Timer;
}

namespace kestrin {

class frmMain;
struct Notification;

// The desktop notification for a failed try at the remote code (plain text, never markup);
// `lockedUntil` is the end of the lockout the try brought, invalid for none.
Notification wrongCodeNotification(const QString& caller, const QDateTime& lockedUntil);

// What the owner sees on the desktop of the tries at the remote code: a notification for each
// failed try, and the lockout while it lasts (for the tray's tooltip).
class RemoteAlerts : public QObject {
    Q_OBJECT
  public:
    // Starts from the lockout stored by this run or an earlier one, and follows `window`.
    explicit RemoteAlerts(frmMain& window);

    // The tooltip's line while remote access is locked, else empty.
    QString lockoutLine() const;

  signals:
    void notification(const QString& summary, const QString& body);
    // A lockout began, ended or was lifted: lockoutLine() has changed.
    void lockoutChanged();

  private:
    // Arms the timer for the end of the stored lockout.
    void follow();

    frmMain& window_;
    platform::desktop::Timer* end_;
};

}  // namespace kestrin
