#include "app/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <mutex>

#include "platform/desktop/OwnerOnly.h"

namespace kestrin {

namespace {

std::mutex logMutex;
QString logPath;
qint64 logLimit = 0;
QtMessageHandler previousHandler = nullptr;

void append(const QByteArray& line) {
    QFile file(logPath);
    if (file.size() + line.size() > logLimit) {
        QFile::remove(logPath + QStringLiteral(".1"));
        QFile::rename(logPath, logPath + QStringLiteral(".1"));
    }
    // Who called, and when: the owner's business only. (The moved file keeps its mode.)
    if (file.open(QIODevice::WriteOnly | QIODevice::Append,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        file.write(line);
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
    const QByteArray line =
        QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + oneLine.toUtf8() + '\n';
    std::lock_guard lock(logMutex);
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
