#include "platform/telephony/modem/UucpLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <optional>

#include "platform/Error.h"

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::UucpLock)
};

// The pid a lock file names, if it names one.
std::optional<pid_t> holderOf(const QString& lock) {
    QFile f(lock);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const long pid = QString::fromLatin1(f.read(64)).trimmed().toLong(&ok);
    if (!ok || pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool running(pid_t pid) {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The name of a running process, for the owner to know what holds the modem.
QString programOf(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
}

// Writes this process's lock as `lock`, atomically: a file of its own, linked into place, so
// that no other process ever reads a half-written lock.
bool writeLock(const QString& lock) {
    const QString mine =
        QFileInfo(lock).absolutePath() + QStringLiteral("/LTMP.%1").arg(::getpid());
    const QByteArray tmp = QFile::encodeName(mine);
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const QByteArray text = QByteArray::number(::getpid()).rightJustified(10, ' ') + '\n';
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) ==
                         static_cast<ssize_t>(text.size());
    ::close(fd);
    const bool linked =
        written && ::link(tmp.constData(), QFile::encodeName(lock).constData()) == 0;
    const int err = errno;
    ::unlink(tmp.constData());
    errno = linked ? 0 : err;
    return linked;
}
}  // namespace

QString UucpLock::folder() {
    const QByteArray dir = qgetenv("KESTRIN_LOCK_DIR");
    return dir.isEmpty() ? QStringLiteral("/run/lock") : QFile::decodeName(dir);
}

QString UucpLock::fileFor(const QString& device) {
    QString name = QFileInfo(device).canonicalFilePath();
    if (name.isEmpty()) return {};
    if (name.startsWith(QLatin1String("/dev/"))) name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder() + QStringLiteral("/LCK..") + name;
}

UucpLock::UucpLock(const QString& device) : path_(fileFor(device)) {
    if (path_.isEmpty()) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (writeLock(path_)) {
            held_ = true;
            return;
        }
        if (errno != EEXIST) return;  // no lock folder to write in: used without a lock
        const auto pid = holderOf(path_);
        if (pid && *pid == ::getpid()) {
            held_ = true;  // a lock this process left: it is still ours
            return;
        }
        if (pid && !running(*pid)) {
            QFile::remove(path_);  // stale: its process is gone
            continue;
        }
        const QString who = pid ? Text::tr("process %1 %2").arg(*pid).arg(programOf(*pid)).trimmed()
                                : Text::tr("a process whose pid the lock file does not say");
        throw Error(Text::tr("The modem at %1 is in use by another program (%2 holds the lock %3).")
                        .arg(device, who, path_));
    }
}

UucpLock::~UucpLock() {
    if (held_ && holderOf(path_) == ::getpid()) QFile::remove(path_);
}

}  // namespace platform::telephony::modem
