#pragma once

// A desktop keyring of the test's own: a private D-Bus session bus (dbus-daemon) with a
// gnome-keyring-daemon serving the Secret Service on it, its keyrings in a temporary folder.
// Both start before anything in the program connects to a session bus (which Qt does once and
// for good): call PrivateKeyring::instance() from a static initialiser, and ready() in the test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <vector>

extern char** environ;

namespace kestrin::test {

class PrivateKeyring {
  public:
    static PrivateKeyring& instance() {
        static PrivateKeyring keyring;
        return keyring;
    }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    ~PrivateKeyring() {
        for (pid_t pid : {keyring_, bus_}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        QDir(dir_).removeRecursively();
    }

    // Why it cannot serve, or "" once the keyring answers on the bus, unlocked.
    QString ready() const {
        if (!problem_.isEmpty()) return problem_;
        if (!waitFor([] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    "org.freedesktop.secrets");
            }))
            return "the keyring did not come up: " + log("keyring.log");
        return {};
    }

    // Locks the default collection, as a screen lock or the owner's click does.
    static bool lock() {
        // A plain call rather than an interface object, which would introspect the service.
        QDBusMessage lock =
            QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                           "org.freedesktop.Secret.Service", "Lock");
        lock << QVariant::fromValue(
            QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/aliases/default")});
        return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage;
    }

    // Unlocks the default collection with its password, as the owner does at the keyring's
    // prompt (gnome-keyring's own call: the standard Unlock asks a prompter, and none runs here).
    static bool unlock() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const auto service = [](const char* interface, const char* method) {
            return QDBusMessage::createMethodCall("org.freedesktop.secrets",
                                                  "/org/freedesktop/secrets", interface, method);
        };
        QDBusMessage alias = service("org.freedesktop.Secret.Service", "ReadAlias");
        alias << QStringLiteral("default");
        const QDBusReply<QDBusObjectPath> collection = bus.call(alias);
        // A plain session: the secret goes over the private bus as it is.
        QDBusMessage open = service("org.freedesktop.Secret.Service", "OpenSession");
        open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
        const QDBusMessage opened = bus.call(open);
        if (!collection.isValid() || opened.type() != QDBusMessage::ReplyMessage ||
            opened.arguments().size() != 2)
            return false;
        QDBusArgument secret;
        secret.beginStructure();
        secret << opened.arguments().at(1).value<QDBusObjectPath>() << QByteArray()
               << QByteArray(kPassword) << QStringLiteral("text/plain");
        secret.endStructure();
        QDBusMessage unlock = service("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
                                      "UnlockWithMasterPassword");
        unlock << QVariant::fromValue(collection.value()) << QVariant::fromValue(secret);
        return bus.call(unlock).type() == QDBusMessage::ReplyMessage;
    }

    // Ends the keyring daemon, as a crash does; the bus stays, and starts the keyring again,
    // locked, for the next caller (gnome-keyring's service file). True once the keyring has left
    // the bus.
    bool stop() {
        if (keyring_ <= 0) return false;
        ::kill(keyring_, SIGTERM);
        ::waitpid(keyring_, nullptr, 0);
        keyring_ = -1;
        return waitFor([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                "org.freedesktop.secrets");
        });
    }

    // Our own keyring on the bus again, unlocked, in place of any the bus started (which the bus
    // itself then reaps).
    QString start() {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (keyring_ > 0) return ready();
        if (bus->isServiceRegistered("org.freedesktop.secrets")) {
            const QDBusReply<uint> pid = bus->servicePid("org.freedesktop.secrets");
            if (pid.isValid()) ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
            if (!waitFor([bus] { return !bus->isServiceRegistered("org.freedesktop.secrets"); }))
                return "the keyring the bus started does not end";
        }
        startKeyring();
        return ready();
    }

  private:
    static constexpr const char* kPassword = "test-keyring-password";

    void startKeyring() {
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        keyring_ = spawn({keyring, "--foreground", "--unlock", "--components=secrets"},
                         dir_ + "/password", dir_ + "/keyring.log");
    }

    PrivateKeyring() {
        QByteArray tmpl = QDir::temp().filePath("kestrin-keyring-XXXXXX").toLocal8Bit();
        dir_ = QString::fromLocal8Bit(::mkdtemp(tmpl.data()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_ + "/bus").toLocal8Bit());
        // The keyrings stay in the test's folder.
        qputenv("XDG_DATA_HOME", (dir_ + "/data").toLocal8Bit());
        QDir().mkpath(dir_ + "/data");
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbus.isEmpty() || keyring.isEmpty()) {
            problem_ = "dbus-daemon or gnome-keyring-daemon is not installed";
            return;
        }
        bus_ = spawn(
            {dbus, "--session", "--nofork", "--nopidfile", "--address=unix:path=" + dir_ + "/bus"},
            "/dev/null", dir_ + "/bus.log");
        if (!waitFor([&] { return QFile::exists(dir_ + "/bus"); })) {
            problem_ = "the bus did not start: " + log("bus.log");
            return;
        }
        QFile password(dir_ + "/password");
        password.open(QIODevice::WriteOnly);
        password.write(kPassword);
        password.close();
        startKeyring();
    }

    QString log(const QString& name) const {
        QFile f(dir_ + "/" + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    template <class Ready>
    static bool waitFor(Ready ready) {
        QElapsedTimer t;
        t.start();
        while (!ready()) {
            if (t.elapsed() > 10000) return false;
            QThread::msleep(20);
        }
        return true;
    }

    static pid_t spawn(const QStringList& args, const QString& in, const QString& out) {
        std::vector<QByteArray> words;
        for (const QString& a : args) words.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const QByteArray input = in.toLocal8Bit(), output = out.toLocal8Bit();
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, input.constData(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, output.constData(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }

    QString dir_;
    QString problem_;
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
};

}  // namespace kestrin::test
