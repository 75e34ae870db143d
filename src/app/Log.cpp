#include "app/Log.h"

#include <fcntl.h>
#include <sys/inotify.h>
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
// The log's folder, held open: each line looks its file up there by name, not along the whole
// path again.
int folderFd = -1;
constexpr char logName[] = "kestrin.log";
constexpr char fullLogName[] = "kestrin.log.1";
qint64 logLimit = 0;
QtMessageHandler previousHandler = nullptr;
// The log file, kept open between lines; which file it is, so that one moved or removed by
// someone else is let go and the path opened anew; its size: what it had when looked up and what
// the lines since added.
int logFd = -1;
dev_t logDevice = 0;
ino_t logInode = 0;
qint64 logSize = 0;
// What happens to names in the folder (a file made, moved, removed, or written and closed by
// someone), read without waiting: the log's name is looked up again only after something
// happened there, not at every line. Without it every line looks.
int folderWatch = -1;
// The last line's time stamp and the second it is of.
qint64 stampSecond = std::numeric_limits<qint64>::min();
QByteArray stampText;

void closeLog() {
    if (logFd >= 0) ::close(logFd);
    logFd = -1;
}

// Whether anything happened in the folder since the last look; what it was is not told apart.
bool folderChanged() {
    if (folderWatch < 0) return true;
    bool changed = false;
    for (;;) {
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(folderWatch, events, sizeof events);
        if (n > 0) {
            changed = true;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Nothing more to read, or a watch that failed: then look each time.
            return changed || !(n < 0 && errno == EAGAIN);
        }
    }
}

bool openLog() {
    // Who called, and when: the owner's business only. (The moved file keeps its mode.)
    logFd = ::openat(folderFd, logName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    struct stat opened {};
    if (logFd < 0 || ::fstat(logFd, &opened) != 0) {
        closeLog();
        return false;
    }
    logDevice = opened.st_dev;
    logInode = opened.st_ino;
    logSize = opened.st_size;
    return true;
}

void append(const QByteArray& line) {
    if (logFd >= 0 && folderChanged()) {
        struct stat now {};
        if (::fstatat(folderFd, logName, &now, 0) != 0 || now.st_dev != logDevice ||
            now.st_ino != logInode)
            closeLog();
        else
            logSize = now.st_size;
    }
    if (logFd < 0 && !openLog()) return;
    if (logSize + line.size() > logLimit) {
        // In place of the last full file.
        ::renameat(folderFd, logName, folderFd, fullLogName);
        closeLog();
        if (!openLog()) return;
    }
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t n = ::write(logFd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += n;
        logSize += n;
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
    if (folderFd >= 0) append(line);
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
    if (folderFd >= 0) ::close(folderFd);
    if (folderWatch >= 0) ::close(folderWatch);
    folderWatch = -1;
    folderFd = QDir(folder).mkpath(QStringLiteral("."))
                   ? ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)
                   : -1;
    logLimit = limitBytes;
    if (folderFd >= 0) {
        folderWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (folderWatch >= 0 &&
            ::inotify_add_watch(folderWatch, QFile::encodeName(folder).constData(),
                                IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_CLOSE_WRITE | IN_ONLYDIR) < 0) {
            ::close(folderWatch);
            folderWatch = -1;
        }
    }
    // Files an earlier run left readable by others.
    if (folderFd >= 0)
        for (const char* name : {logName, fullLogName})
            platform::desktop::keepOwnerOnly(QDir(folder).filePath(QLatin1String(name)));
    QtMessageHandler previous = qInstallMessageHandler(handle);
    if (previous != handle) previousHandler = previous;
}

}  // namespace kestrin
