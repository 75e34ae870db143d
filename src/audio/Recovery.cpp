#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>

#include "audio/WaveFile.h"
#include "audio/basStream.h"
#include "messages/MessageName.h"
#include "platform/Error.h"
#include "platform/desktop/FileNames.h"

// Recordings that outlive their run: one that could not be saved is kept aside, and the next start
// turns every kept or cut-off recording into a message.
namespace kestrin {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::Recovery)
};
}  // namespace

using platform::Error;

namespace {

const QString infoSuffix = QStringLiteral(".inf");
const QString rawSuffix = QStringLiteral(".tmp");

// Whether another open file holds the recording lock: then its recording is still running (in
// this program or a second one started on the same folder) and must not be touched.
bool inUse(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

}  // namespace

QString basStream::KeepRecording(const CallerInfo& info) {
    UpdateCallerInfo(info);
    CloseFiles();
    tempOwned_ = false;
    return moveAside();
}

QString basStream::KeepGreeting() {
    CloseFiles();
    tempOwned_ = false;
    // Not under the name the start-up recovery looks for: that would take a greeting for an
    // interrupted one and remove it. These stay until the owner deals with them.
    const QString stem = moveAside(QStringLiteral("greeting-unsaved-"));
    return stem.isEmpty() ? tempFilePath() : QDir(programFolder_).filePath(stem + rawSuffix);
}

QString basStream::moveAside(const QString& prefix) {
    const QDir dir(programFolder_);
    if (inUse(tempFilePath())) return {};
    for (int n = 1; n < 100000; ++n) {
        const QString stem = prefix + QString::number(n);
        const QString raw = dir.filePath(stem + rawSuffix);
        const QString info = dir.filePath(stem + infoSuffix);
        if (QFile::exists(raw) || QFile::exists(info)) continue;
        if (!renameFile(tempFilePath(), raw)) return {};
        if (!renameFile(infoFilePath(), info)) {
            renameFile(raw, tempFilePath());
            return {};
        }
        syncFolder(programFolder_);
        return stem;
    }
    return {};
}

void basStream::RemoveCutOffSaves(const QString& folder, const QStringList& names) {
    // A save cut off before its rename; its samples are still in the raw file. By prefix and
    // suffix rather than a wildcard: the message folder may hold thousands of names, and a
    // pattern match on each would cost the start-up more than the listing.
    QDir d(folder);
    for (const QString& part : names) {
        if (part.startsWith(QLatin1String(".kestrin-"), Qt::CaseInsensitive) &&
            part.endsWith(QLatin1String(".part"), Qt::CaseInsensitive))
            d.remove(part);
    }
}

QStringList basStream::RecoverRecordings(const QString& messagesFolder, QStringList& failures) {
    const QDir dir(programFolder_);
    QStringList stems{QStringLiteral("tmp")};
    for (const QString& name :
         dir.entryList({QStringLiteral("unsaved-*.inf")}, QDir::Files, QDir::Name))
        stems << name.chopped(infoSuffix.size());
    RemoveCutOffSaves(programFolder_, platform::desktop::fileNames(programFolder_, true));

    QStringList written;
    for (const QString& stem : stems) {
        const QString raw = dir.filePath(stem + rawSuffix);
        const QString info = dir.filePath(stem + infoSuffix);
        // Raw samples that nothing describes are none of ours.
        if (!QFile::exists(info) || inUse(raw)) continue;
        QFile f(info);
        const QJsonObject o = f.open(QIODevice::ReadOnly)
                                  ? QJsonDocument::fromJson(f.readAll()).object()
                                  : QJsonObject();
        f.close();
        const int bits = o.value(QStringLiteral("bits")).toInt();
        if (bits != 8 && bits != 16) {
            failures << Text::tr("Can not read \"%1\".").arg(info);
            continue;
        }
        const CallerInfo caller{o.value(QStringLiteral("time")).toString(),
                                o.value(QStringLiteral("name")).toString(),
                                o.value(QStringLiteral("number")).toString()};
        // A greeting cut off while being recorded was never accepted by its owner, and a
        // recording without caller information is no message.
        const bool keep = o.value(QStringLiteral("message")).toBool() && !caller.blank() &&
                          QFileInfo(raw).size() > 0;
        if (keep) {
            const QString name = MessageFileName(caller.time, caller.name, caller.number);
            try {
                writeWaveFile(raw, pcmFormat(static_cast<uint16_t>(bits)),
                              QDir(messagesFolder).filePath(name));
                written << name;
            } catch (const Error& e) {
                failures << e.description();
                continue;
            }
        }
        QFile::remove(raw);
        QFile::remove(info);
    }
    return written;
}

}  // namespace kestrin
