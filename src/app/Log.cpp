#include "app/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <mutex>

#include "platform/desktop/OwnerOnly.h"

namespace kestrin {

namespace {

std::mutex logMutex;
QString logPath;
qint64 logLimit = 0;
QtMessageHandler previousHandler = nullptr;
// The log file, kept open between lines; which file it is, so that one moved or removed by
// someone else is let go and the path opened anew.
int logFd = -1;
dev_t logDevice = 0;
ino_t logInode = 0;
// The last line's time stamp and the second it is of.
qint64 stampSecond = std::numeric_limits<qint64>::min();
QByteArray stampText;

void closeLog() {
    if (logFd >= 0) ::close(logFd);
    logFd = -1;
}

void append(const QByteArray& line) {
    const QByteArray path = QFile::encodeName(logPath);
    struct stat now {};
    bool present = ::stat(path.constData(), &now) == 0;
    if (present && now.st_size + line.size() > logLimit) {
        QFile::remove(logPath + QStringLiteral(".1"));
        QFile::rename(logPath, logPath + QStringLiteral(".1"));
        present = false;
    }
    if (logFd >= 0 && (!present || now.st_dev != logDevice || now.st_ino != logInode)) closeLog();
    if (logFd < 0) {
        // Who called, and when: the owner's business only. (The moved file keeps its mode.)
        logFd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        struct stat opened {};
        if (logFd < 0 || ::fstat(logFd, &opened) != 0) {
            closeLog();
            return;
        }
        logDevice = opened.st_dev;
        logInode = opened.st_ino;
    }
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(logFd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
    }
}

// The local time of the line, as text. Lines that come in the same second (a flood of calls)
// share it: the local conversion reads the time zone anew each time. Under the log's lock.
QByteArray stamp() {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != stampSecond) {
        stampText = QDateTime::fromSecsSinceEpoch(now).toString(Qt::ISODate).toUtf8();
        stampSecond = now;
    }
    return stampText;
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const QByteArray category(context.category ? context.category : "default");
    // Qt's own categories and debug output keep their usual way.
    if (type == QtDebugMsg || category.startsWith("qt.")) {
        if (previousHandler) previousHandler(type, context, text);
        return;
    }
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    const QByteArray words = oneLine.toUtf8();
    std::lock_guard lock(logMutex);
    const QByteArray line = stamp() + ' ' + words + '\n';
    std::fputs(line.constData(), stderr);
    if (!logPath.isEmpty()) append(line);
    if (type == QtFatalMsg && previousHandler) previousHandler(type, context, text);
}

}  // namespace

QString logFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return (state.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/state") : state) +
           QStringLiteral("/Kestrin");
}

void installLog(const QString& folder, qint64 limitBytes) {
    std::lock_guard lock(logMutex);
    closeLog();
    logPath = QDir(folder).mkpath(QStringLiteral("."))
                  ? QDir(folder).filePath(QStringLiteral("kestrin.log"))
                  : QString();
    logLimit = limitBytes;
    // Files an earlier run left readable by others.
    if (!logPath.isEmpty())
        for (const QString& path : {logPath, logPath + QStringLiteral(".1")})
            platform::desktop::keepOwnerOnly(path);
    QtMessageHandler previous = qInstallMessageHandler(handle);
    if (previous != handle) previousHandler = previous;
}

}  // namespace kestrin
