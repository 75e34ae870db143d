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

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    QStringList capabilities;
    struct Shown {
        QString app, icon, summary, body;
    };
    QList<Shown> shown;

  public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        shown.append({app, icon, summary, body});
        emit notified();
        return static_cast<uint>(shown.size());
    }

  signals:
    void notified();
};

namespace {

class Notifications : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1"),
                       QStringLiteral("--address=unix:dir=") + dir_.path()});
        ASSERT_TRUE(daemon_.waitForStarted());
        while (!daemon_.canReadLine()) ASSERT_TRUE(daemon_.waitForReadyRead(10000));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("kestrin-test-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kestrin-test-client"));
        daemon_.kill();
        daemon_.waitForFinished();
    }

    QDBusConnection connect(const char* name) {
        return QDBusConnection::connectToBus(address_, QString::fromLatin1(name));
    }
    void serve(FakeNotifications& service) {
        QDBusConnection bus = connect("kestrin-test-service");
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                       QDBusConnection::ExportAllSlots));
    }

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
        service.capabilities = c.capabilities;
        service.shown.clear();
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

TEST(SessionBus, ASessionWithoutABusHasNoNotifications) {
    QTemporaryDir runtime;
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    EXPECT_FALSE(DesktopNotifier::sessionBus().has_value());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    if (address.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (runtimeDir.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace kestrin::test

#include "notifier_test.moc"
