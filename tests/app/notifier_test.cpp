// Desktop notifications over a private session bus, with a notification service played by the
// test: what reaches the service, and that the caller's words always read as plain text.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

#include "app/DesktopNotifier.h"

namespace kestrin::test {

// Plays the desktop's notification service on a private dbus-daemon and drives DesktopNotifier
// against it from the same process, over a second named connection. The fixture starts the daemon
// and reads its address, serve() claims the service name and exports the fake, and only then is
// the notifier built. Calls reach the fake through the event loop, are recorded in shown and
// announced by notified(), which the tests wait for. The last test stands apart: it needs no
// daemon and changes the process environment instead.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    QStringList capabilities;
    struct Shown {
        QString app, icon, summary, body;
        QStringList actions;
    };
    QList<Shown> shown;

  public slots:
    QStringList GetCapabilities() { return capabilities; }
    // The parameter types form the D-Bus signature, so the unnamed ones must stay. The id returned
    // is the list size after the append: the first notification gets 1, the second 2, and clearing
    // shown starts again at 1.
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int) {
        shown.append({app, icon, summary, body, actions});
        emit notified();
        return static_cast<uint>(shown.size());
    }

  signals:
    void notified();
    // What the service sends when a notification is clicked.
    void ActionInvoked(uint id, const QString& action);
};

namespace {

class Notifications : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here still runs TearDown, which then finds nothing started.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
        // Without forking, the daemon stays this process's child, so kill() reaches it; its
        // address comes out on standard output.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1"),
                       QStringLiteral("--address=unix:dir=") + dir_.path()});
        ASSERT_TRUE(daemon_.waitForStarted());
        while (!daemon_.canReadLine()) ASSERT_TRUE(daemon_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Qt keeps connections by name for the whole process. Left in place, they would hand the next
    // test a link to a dead daemon.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("kestrin-test-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kestrin-test-client"));
        daemon_.kill();
        daemon_.waitForFinished();
    }

    QDBusConnection connect(const char* name) {
        return QDBusConnection::connectToBus(address_, QString::fromLatin1(name));
    }
    // The connection outlives the local variable, because Qt holds it under its name until
    // TearDown.
    void serve(FakeNotifications& service) {
        QDBusConnection bus = connect("kestrin-test-service");
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(bus.registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), &service,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }

    // Declared before the process, so destroyed after it: the socket's directory outlasts the
    // daemon.
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

TEST_F(Notifications, CallerIdIsShownAsPlainTextWhetherOrNotTheServiceReadsMarkup) {
    const QString body = QStringLiteral("From <b>Eve<-b> & Co (1)");
    struct Case {
        QStringList capabilities;
        QString shown;
    } cases[] = {
        {{QStringLiteral("body")}, body},
        {{QStringLiteral("body"), QStringLiteral("body-markup")},
         QStringLiteral("From &lt;b&gt;Eve&lt;-b&gt; &amp; Co (1)")},
    };
    FakeNotifications service;
    serve(service);
    DesktopNotifier notifier(connect("kestrin-test-client"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities.join(' ').toStdString());
        // Changed while the notifier lives, so the second case passes only if capabilities are
        // read after construction.
        service.capabilities = c.capabilities;
        service.shown.clear();
        // Set up before the call, so the signal cannot be missed.
        QSignalSpy notified(&service, &FakeNotifications::notified);
        notifier.notify(QStringLiteral("New message"), body);
        ASSERT_TRUE(notified.wait(10000));
        ASSERT_EQ(service.shown.size(), 1);
        EXPECT_EQ(service.shown[0].app.toStdString(), "Kestrin");
        EXPECT_EQ(service.shown[0].icon.toStdString(), "kestrin");
        EXPECT_EQ(service.shown[0].summary.toStdString(), "New message");
        EXPECT_EQ(service.shown[0].body.toStdString(), c.shown.toStdString());
    }
}

TEST_F(Notifications, AClickOnANewMessageNotificationIsReported) {
    FakeNotifications service;
    service.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
    serve(service);
    DesktopNotifier notifier(connect("kestrin-test-client"));
    QSignalSpy notified(&service, &FakeNotifications::notified);
    QSignalSpy clicked(&notifier, &DesktopNotifier::clicked);

    notifier.notify(QStringLiteral("Failure"), QStringLiteral("not clickable"));
    ASSERT_TRUE(notified.wait(10000));
    EXPECT_TRUE(service.shown[0].actions.isEmpty());
    notifier.notify(QStringLiteral("New message"), QStringLiteral("From Alice"), true);
    ASSERT_TRUE(notified.wait(10000));
    ASSERT_EQ(service.shown.size(), 2);
    // Actions alternate key and label, so index 0 is the key; value() yields an empty string if
    // the list is empty.
    EXPECT_EQ(service.shown[1].actions.value(0).toStdString(), "default");

    // Another program's notification, another action, then the click on ours (id 2).
    emit service.ActionInvoked(1, QStringLiteral("default"));
    // The reply carrying id 2 left when Notify returned, ahead of these signals, so the notifier
    // can already know its id.
    emit service.ActionInvoked(2, QStringLiteral("other"));
    emit service.ActionInvoked(2, QStringLiteral("default"));
    // The bus keeps one sender's signals in order: when ours has arrived, so have the others.
    ASSERT_TRUE(clicked.wait(10000));
    EXPECT_EQ(clicked.size(), 1);
}

TEST(SessionBus, ASessionWithoutABusHasNoNotifications) {
    QTemporaryDir runtime;
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // With no address set, the bus library may look for a socket in the runtime directory; an
    // empty one offers none.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // An EXPECT, so that a failure still reaches the lines restoring the environment.
    EXPECT_FALSE(DesktopNotifier::sessionBus().has_value());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    // qgetenv gives an empty value for an unset variable too, so an empty one is unset again.
    if (address.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (runtimeDir.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kestrin::test

#include "notifier_test.moc"
