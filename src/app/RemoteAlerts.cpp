/*
 * Turns the machine's failed tries at the remote code into notifications and tells listeners when
 * the lockout may read differently. The lockout itself is held in window_.remoteTries; follow()
 * and lockoutLine() read it afresh, and only the timer for its end belongs here. A failed try that
 * locks, a reset and the timer's tick each emit lockoutChanged() after the timer has been set or
 * stopped.
 */
#include "app/RemoteAlerts.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

#include "app/MessageWaiting.h"
#include "app/frmMain.h"
#include "platform/desktop/Timer.h"
#include "platform/desktop/WallClock.h"

namespace kestrin {

namespace {

// The texts of the alerts, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(kestrin::RemoteAlerts)
};

QString shownTime(const QDateTime& utc) {
    return QLocale().toString(utc.toLocalTime(), QLocale::ShortFormat);
}

}  // namespace

// The body stays empty when the try brought no lockout.
Notification wrongCodeNotification(const QString& caller, const QDateTime& lockedUntil) {
    Notification n{Text::tr("Someone keyed a wrong remote code — from %1").arg(caller), {}};
    if (lockedUntil.isValid())
        n.body = Text::tr("Remote access is locked until %1.").arg(shownTime(lockedUntil));
    return n;
}

RemoteAlerts::RemoteAlerts(frmMain& window)
    : QObject(&window), window_(window), end_(new platform::desktop::Timer(this)) {
    connect(end_, &platform::desktop::Timer::timeout, this, [this] {
        end_->setEnabled(false);
        follow();
        emit lockoutChanged();
    });
    connect(&window, &frmMain::remoteTryFailed, this,
            [this](const QString& caller, const QDateTime& until) {
                const Notification n = wrongCodeNotification(caller, until);
                emit notification(n.summary, n.body);
                if (until.isValid()) {
                    follow();
                    emit lockoutChanged();
                }
            });
    connect(&window, &frmMain::remoteTriesReset, this, [this] {
        end_->setEnabled(false);
        emit lockoutChanged();
    });
    follow();
}

QString RemoteAlerts::lockoutLine() const {
    const QDateTime until = window_.remoteTries.lockedUntil();
    // The present time decides, so a stored end alone does not produce a line.
    if (!window_.remoteTries.refused(platform::desktop::currentDateTimeUtc())) return {};
    return Text::tr("Remote access locked until %1").arg(shownTime(until));
}

// Stops the timer first, so both early returns, for no lockout and for one already over, leave it
// stopped.
void RemoteAlerts::follow() {
    end_->setEnabled(false);
    const QDateTime until = window_.remoteTries.lockedUntil();
    if (!until.isValid()) return;
    const qint64 left = platform::desktop::currentDateTimeUtc().msecsTo(until);
    if (left <= 0) return;
    // A timer counts in int milliseconds; a lockout lasts a day at most, which fits. A later
    // tick that finds the lockout still running simply arms again.
    end_->setInterval(static_cast<int>(std::min<qint64>(left + 1, 24LL * 3600 * 1000)));
    end_->setEnabled(true);
}

}  // namespace kestrin
