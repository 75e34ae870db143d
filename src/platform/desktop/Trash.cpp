/*
 * Moves a file into a trash folder by rename alone, so it is either moved or left in place, never
 * half copied. moveToTrash picks the trash on the file's own disk; moveInto writes the info
 * record, renames the file, and removes the record again if that fails.
 */
#include "platform/desktop/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <cstdio>

namespace platform::desktop {

namespace {

bool sameDisk(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// A trash folder with its two parts, made if missing, for the user alone.
bool makeTrash(const QString& trash) {
    for (const QString& dir :
         {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        if (!QDir().mkpath(dir)) return false;
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    }
    // Checked separately because mkpath also succeeds for folders that already exist, and the
    // result of chmod is not looked at.
    return QFileInfo(trash + QStringLiteral("/files")).isWritable() &&
           QFileInfo(trash + QStringLiteral("/info")).isWritable();
}

// `origin` is the absolute path, or for the trash of a disk the path below its top folder.
bool moveInto(const QString& trash, const QString& path, const QString& origin) {
    if (!makeTrash(trash)) return false;
    const QString base = QFileInfo(path).fileName();
    // Slashes stay as they are while other special characters are encoded: `/home/u/my file` is
    // recorded as `/home/u/my%20file`.
    const QByteArray info =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(origin, "/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    // The info file is made first and only when its name is free, which reserves the name.
    for (int n = 1; n < 10000; ++n) {
        // Tries `a.txt`, then `a.txt.2`, `a.txt.3` and so on.
        const QString name = n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
        QFile infoFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        if (!infoFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A taken name is worth another number; any other failure to open would meet the next
            // number too.
            if (infoFile.exists()) continue;
            return false;
        }
        const bool written = infoFile.write(info) == info.size() && infoFile.flush();
        infoFile.close();
        const QString target = trash + QStringLiteral("/files/") + name;
        // rename() silently replaces an existing file, so a trashed file that has lost its record
        // must be looked for first.
        if (written && !QFileInfo::exists(target) &&
            ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) ==
                0)
            return true;
        infoFile.remove();
        if (!written || !QFileInfo::exists(target)) return false;
    }
    return false;
}

}  // namespace

bool moveToTrash(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return false;
    const QString absolute = file.absoluteFilePath();
    const QString home = QDir::homePath();
    // Compares the folder holding the file, since stat() on a symlink would report the disk of its
    // target.
    if (sameDisk(file.absolutePath(), home)) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty()) return false;
        return moveInto(data + QStringLiteral("/Trash"), absolute, absolute);
    }
    const QString top = QStorageInfo(file.absolutePath()).rootPath();
    if (top.isEmpty()) return false;
    // For user 1000, `/mnt/usb/docs/a.txt` goes to `/mnt/usb/.Trash-1000` with `docs/a.txt` as its
    // origin, which stays valid when the disk is mounted elsewhere.
    const QString trash = QDir(top).filePath(QStringLiteral(".Trash-%1").arg(::getuid()));
    return moveInto(trash, absolute, QDir(top).relativeFilePath(absolute));
}

}  // namespace platform::desktop
