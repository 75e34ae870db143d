#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <optional>

namespace kestrin {

// Desktop notifications through the freedesktop notification service on the session bus.
// The texts are shown as plain text: where the service reads markup in the body, the body is
// escaped first. Without a session bus or a notification service nothing is shown and nothing
// is printed.
class DesktopNotifier : public QObject {
    Q_OBJECT
  public:
    // The user's session bus, when the session has one.
    static std::optional<QDBusConnection> sessionBus();

    explicit DesktopNotifier(std::optional<QDBusConnection> bus, QObject* parent = nullptr);

    // Whether notifications can be shown at all (the session has a bus).
    bool canNotify() const { return bus_.has_value(); }
    // `clickable`: a click on the notification emits clicked().
    void notify(const QString& summary, const QString& body, bool clickable = false);

  signals:
    // The owner clicked one of this program's clickable notifications.
    void clicked();

  private slots:
    // From the notification service only (the bus delivers the signal of that name's owner).
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

  private:
    void send(const QString& summary, const QString& body, bool bodyReadsMarkup, bool clickable);

    std::optional<QDBusConnection> bus_;
    QSet<uint> clickable_;  // ids of the clickable notifications still shown
};

}  // namespace kestrin
