/*
 * Shows a notification in two asynchronous steps over D-Bus: notify() asks the service what it can
 * do, and the reply leads to send(), which fits the message to that answer. The id returned for a
 * clickable notification is kept in clickable_, and a later click counts only if its id is found
 * there. Without a bus nothing is connected or sent.
 */
#include "app/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>

namespace kestrin {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
}  // namespace

std::optional<QDBusConnection> DesktopNotifier::sessionBus() {
    // Without an address Qt would try to start a bus of its own; a session without one simply
    // has no notifications.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    return bus;
}

DesktopNotifier::DesktopNotifier(std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (!bus_) return;
    bus_->connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    bus_->connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
}

void DesktopNotifier::actionInvoked(uint id, const QString& action) {
    // The service may also signal about other programs' notifications, so only ids recorded by
    // send() count.
    if (action == QLatin1String("default") && clickable_.contains(id)) emit clicked();
}

void DesktopNotifier::notificationClosed(uint id, uint /*reason*/) {
    // Ids that were never recorded may arrive here too; removing one of those does nothing.
    clickable_.remove(id);
}

void DesktopNotifier::notify(const QString& summary, const QString& body, bool clickable) {
    if (!bus_) return;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    // The watcher is a child of this object, so no reply can run the lambda once the object is
    // destroyed.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body, clickable](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *w;
                // A missing service ends here as an error reply, and the notification is dropped
                // silently.
                if (capabilities.isError()) return;
                const QStringList can = capabilities.value();
                send(summary, body, can.contains(QStringLiteral("body-markup")),
                     clickable && can.contains(QStringLiteral("actions")));
            });
}

void DesktopNotifier::send(const QString& summary, const QString& body, bool bodyReadsMarkup,
                           bool clickable) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kestrin")}};
    // The order is fixed by the Notify call: application name, id to replace (0 for a new
    // notification), icon, summary, body, actions as pairs of key and label, hints, and timeout
    // (-1 leaves it to the service). The key "default" is the one actionInvoked() compares with.
    m << QStringLiteral("Kestrin") << 0u << QStringLiteral("kestrin") << summary
      << (bodyReadsMarkup ? body.toHtmlEscaped() : body)
      << (clickable ? QStringList{QStringLiteral("default"), tr("Show messages")} : QStringList())
      << hints << -1;
    // Only a clickable notification needs its id later, so the reply to any other is not awaited.
    if (!clickable) {
        bus_->asyncCall(m);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(m), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> id = *w;
        if (!id.isError()) clickable_.insert(id.value());
    });
}

}  // namespace kestrin
