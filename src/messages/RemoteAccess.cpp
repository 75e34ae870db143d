#include <QCoreApplication>
#include <limits>

#include "app/frmMain.h"
#include "messages/RemoteLog.h"
#include "platform/desktop/WallClock.h"

namespace kestrin {

Q_LOGGING_CATEGORY(lcRemote, "kestrin.remote")

namespace {

// Caller-ID comes from outside: no control character of it reaches the log or the desktop.
QString printable(QString text) {
    for (QChar& c : text)
        if (!c.isPrint()) c = QLatin1Char(' ');
    return text.trimmed();
}

// The caller as the labels show them: name and number where both are known.
QString describeCaller(const QString& shownName, const QString& shownNumber) {
    auto known = [](const QString& t) {
        const QString p = printable(t);
        return p == QLatin1String("UNKNOWN") ? QString() : p;
    };
    const QString name = known(shownName);
    const QString number = known(shownNumber);
    if (!name.isEmpty() && !number.isEmpty()) return QStringLiteral("%1 (%2)").arg(name, number);
    if (!name.isEmpty()) return name;
    if (!number.isEmpty()) return number;
    return QCoreApplication::translate("kestrin::RemoteAccess", "an unknown caller");
}

}  // namespace

bool frmMain::KeyRemoteDigit(const QString& digit) {
    if (intKeyed < std::numeric_limits<int32_t>::max()) ++intKeyed;
    // Once nothing can match, a digit is only counted: a flood of keys costs no hashing.
    if (blnNoMatch) return false;
    strDigits += digit;
    const RemoteCode::Match match = intSecret->check(strDigits);
    if (match == RemoteCode::Match::NotYet) return false;
    blnNoMatch = true;
    strDigits.clear();
    if (match == RemoteCode::Match::Never) return false;
    // The right code during a lockout is refused as a wrong one is: nothing tells them apart.
    if (remoteTries.refused(platform::desktop::currentDateTimeUtc())) return false;
    remoteTries.reset();
    emit remoteTriesReset();
    return true;
}

void frmMain::EndRemoteTry() {
    const bool failed = intKeyed > 0 && !blnRemote;
    intKeyed = 0;
    blnNoMatch = false;
    if (!failed) return;
    const QString caller = describeCaller(lblName->text(), lblNumber->text());
    const bool locks = remoteTries.recordFailure(platform::desktop::currentDateTimeUtc());
    const int failures = remoteTries.failures();
    qCWarning(lcRemote).noquote()
        << QStringLiteral("A wrong remote code was keyed, from %1 (failed tries in a row: %2).")
               .arg(caller)
               .arg(failures);
    const QDateTime until = locks ? remoteTries.lockedUntil() : QDateTime();
    callRecord.kind = locks ? history::Outcome::RemoteLockedOut : history::Outcome::RemoteWrongCode;
    if (locks)
        qCWarning(lcRemote).noquote() << QStringLiteral("Remote access is locked until %1.")
                                             .arg(until.toLocalTime().toString(Qt::ISODate));
    emit remoteTryFailed(caller, until);
}

void frmMain::ResetRemoteTries() {
    remoteTries.reset();
    emit remoteTriesReset();
}

}  // namespace kestrin
