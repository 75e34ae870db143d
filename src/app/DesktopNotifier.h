#pragma once

#include <QDBusConnection>
#include <QObject>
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

    void notify(const QString& summary, const QString& body);

  private:
    void send(const QString& summary, const QString& body, bool bodyReadsMarkup);

    std::optional<QDBusConnection> bus_;
};

}  // namespace kestrin
