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
    : QObject(parent), bus_(std::move(bus)) {}

void DesktopNotifier::notify(const QString& summary, const QString& body) {
    if (!bus_) return;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *w;
                if (capabilities.isError()) return;
                send(summary, body, capabilities.value().contains(QStringLiteral("body-markup")));
            });
}

void DesktopNotifier::send(const QString& summary, const QString& body, bool bodyReadsMarkup) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("kestrin")}};
    m << QStringLiteral("Kestrin") << 0u << QStringLiteral("kestrin") << summary
      << (bodyReadsMarkup ? body.toHtmlEscaped() : body) << QStringList() << hints << -1;
    bus_->asyncCall(m);
}

}  // namespace kestrin
