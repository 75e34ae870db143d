/*
 * Persists a count of failed tries and the end of a lockout as text lines, and tells from the
 * stored end whether a try is refused. Only the path is held in memory, so recordFailure() reads
 * the store, raises the count, derives the new end and rewrites the whole file. The caller passes
 * the time in. Asking refused() counts nothing: a refused try lengthens the lockout only once
 * recordFailure() is called for it.
 */
#include "messages/RemoteLockout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>

#include "messages/RemoteLog.h"
#include "platform/desktop/OwnerOnly.h"
#include "platform/desktop/Settings.h"

namespace kestrin {

namespace {

constexpr char failuresKey[] = "failures=";
constexpr char untilKey[] = "locked_until=";

struct Stored {
    int failures = 0;
    QDateTime until;
};

// Starts from zero failures and an invalid date, so a missing file, an unknown line or a bad count
// leaves those defaults standing.
Stored read(const QString& path) {
    QFile f(path);
    Stored s;
    if (!f.open(QIODevice::ReadOnly)) return s;
    // A few short lines: anything longer is no store of ours.
    for (const QByteArray& raw : f.read(1024).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith(failuresKey)) {
            bool ok = false;
            const int n = line.mid(sizeof(failuresKey) - 1).toInt(&ok);
            if (ok && n >= 0) s.failures = n;
        } else if (line.startsWith(untilKey)) {
            s.until = QDateTime::fromString(QString::fromLatin1(line.mid(sizeof(untilKey) - 1)),
                                            Qt::ISODateWithMs);
        }
    }
    return s;
}

}  // namespace

QString RemoteLockout::defaultPath() {
    return platform::desktop::settingsFolder(QStringLiteral("Kestrin")) +
           QStringLiteral("/remote-tries");
}

RemoteLockout::RemoteLockout(QString path) : path_(std::move(path)) {
    // When a caller may try codes, and since when they were locked out, is nobody else's to
    // read, whatever an earlier run left.
    platform::desktop::keepOwnerOnly(path_);
}

std::chrono::milliseconds RemoteLockout::lockoutAfter(int failures) {
    if (failures < freeTries) return std::chrono::milliseconds(0);
    std::chrono::milliseconds d = firstLockout;
    // Five failures give 15 minutes, six 30, eleven 16 hours; the twelfth would give 32 hours and
    // is cut to 24. Stopping at the cap also keeps a huge count from overflowing the duration.
    for (int i = freeTries; i < failures && d < longestLockout; ++i) d *= 2;
    return std::min<std::chrono::milliseconds>(d, longestLockout);
}

int RemoteLockout::failures() const {
    return read(path_).failures;
}

QDateTime RemoteLockout::lockedUntil() const {
    return read(path_).until;
}

bool RemoteLockout::refused(const QDateTime& now) const {
    const QDateTime until = lockedUntil();
    // An invalid end means no lockout, and the instant of the end itself is no longer refused.
    return until.isValid() && now < until;
}

bool RemoteLockout::recordFailure(const QDateTime& now) {
    Stored s = read(path_);
    if (s.failures < std::numeric_limits<int>::max()) ++s.failures;
    const std::chrono::milliseconds lockout = lockoutAfter(s.failures);
    const bool locks = lockout.count() > 0;
    // Below the threshold, the end read from the file is written back unchanged.
    if (locks) s.until = now.addMSecs(lockout.count());
    write(s.failures, s.until);
    return locks;
}

void RemoteLockout::reset() {
    if (QFileInfo::exists(path_)) write(0, {});
}

// QSaveFile replaces the old file only at commit(), so a failed write leaves the previous count in
// place.
void RemoteLockout::write(int failures, const QDateTime& until) {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile f(path_);
    QByteArray text = QByteArray(failuresKey) + QByteArray::number(failures) + '\n';
    if (until.isValid())
        text += QByteArray(untilKey) + until.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    // A count that cannot be kept is said, not passed over: the lockout would not hold.
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(text) != text.size() || !f.commit())
        qCWarning(lcRemote).noquote()
            << "Cannot keep the failed remote tries in" << path_ << ":" << f.errorString();
}

}  // namespace kestrin
