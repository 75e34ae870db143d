#include "platform/desktop/Keyring.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>

#include <dlfcn.h>

#include <utility>

namespace platform::desktop::keyring {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::desktop::Keyring)
};

const QString kService = QStringLiteral("Kestrin");
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");

// A locked collection answers a lookup as if it held nothing: ask the Secret Service itself.
bool defaultCollectionLocked() {
    // A plain call rather than an interface object, which would introspect the service.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kSecrets, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusReply<QDBusVariant> locked =
        QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    return locked.isValid() && locked.value().variant().toBool();
}

QString problemOf(const QKeychain::Job& job) {
    switch (job.error()) {
        case QKeychain::EntryNotFound:
            return defaultCollectionLocked() ? Text::tr("the keyring is locked")
                                             : Text::tr("the keyring holds no password for it");
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
            return Text::tr("the keyring refused access: %1").arg(job.errorString());
        case QKeychain::NoBackendAvailable:
            return Text::tr("no keyring answers");
        default:
            break;
    }
    return defaultCollectionLocked() ? Text::tr("the keyring is locked")
                                     : Text::tr("no keyring answers: %1").arg(job.errorString());
}

// libsecret, which QtKeychain loads for the Secret Service, keeps one connection to the keyring
// for the whole process, with a session the keyring opened. A keyring that starts again (after a
// crash, or started anew by the bus) knows none of the old sessions, and every read would fail
// with "The session does not exist" until the program ends. Dropping libsecret's connection
// whenever the service changes hands makes the next job open a new one.
void forgetConnection() {
    void* secret = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!secret) return;  // not loaded: nothing is kept
    if (auto* disconnect =
            reinterpret_cast<void (*)()>(::dlsym(secret, "secret_service_disconnect")))
        disconnect();
    ::dlclose(secret);
}

void followTheService() {
    static const QDBusServiceWatcher* const watcher = [] {
        auto* w = new QDBusServiceWatcher(kSecrets, QDBusConnection::sessionBus(),
                                          QDBusServiceWatcher::WatchForOwnerChange,
                                          QCoreApplication::instance());
        QObject::connect(w, &QDBusServiceWatcher::serviceOwnerChanged, w, &forgetConnection);
        return w;
    }();
    (void)watcher;
}

template <class Job>
Job* makeJob(const QString& key) {
    followTheService();
    auto* job = new Job(kService);
    job->setKey(key);
    // Never a file in place of the keyring: where none answers, lines.ini keeps the password.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    return job;
}

// One wait for the keyring to change, ended by the first sign of one.
class ChangeWait : public QObject {
    Q_OBJECT
  public:
    ChangeWait(QObject* context, int fallbackMs, std::function<void()> again)
        : QObject(context), again_(std::move(again)) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The Secret Service says so of a collection locked or unlocked, and of a first one made.
        for (const char* signal : {"CollectionChanged", "CollectionCreated"})
            bus.connect(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                        QStringLiteral("org.freedesktop.Secret.Service"), QLatin1String(signal),
                        this, SLOT(changed()));
        auto* watcher =
            new QDBusServiceWatcher(kSecrets, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &ChangeWait::changed);
        QTimer::singleShot(fallbackMs, this, &ChangeWait::changed);
    }

    Q_SLOT void changed() {
        if (!again_) return;
        auto again = std::exchange(again_, nullptr);
        deleteLater();
        again();
    }

  private:
    std::function<void()> again_;
};
}  // namespace

void read(const QString& key, QObject* context, std::function<void(Answer)> done) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done](QKeychain::Job*) {
        if (job->error() == QKeychain::NoError)
            done({job->textData(), {}});
        else
            done({std::nullopt, problemOf(*job)});
    });
    job->start();
}

void write(const QString& key, const QString& secret, QObject* context,
           std::function<void(QString)> done) {
    auto* job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done](QKeychain::Job*) {
        done(job->error() == QKeychain::NoError ? QString() : problemOf(*job));
    });
    job->start();
}

void remove(const QString& key) {
    makeJob<QKeychain::DeletePasswordJob>(key)->start();
}

void whenChanged(QObject* context, int fallbackMs, std::function<void()> again) {
    new ChangeWait(context, fallbackMs, std::move(again));
}

QString lineKey(const QString& group) {
    return QStringLiteral("lines/") + group;
}

}  // namespace platform::desktop::keyring

#include "Keyring.moc"
