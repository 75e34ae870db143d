#include "history/HistoryGate.h"

#include <QDateTime>
#include <QLoggingCategory>

#include "platform/desktop/WallClock.h"

namespace kestrin::history {

namespace {
Q_LOGGING_CATEGORY(lcGate, "kestrin.calls", QtInfoMsg)

// Caller-ID comes from outside: no control character of it reaches the log or the history.
QString printable(QString text) {
    for (QChar& c : text)
        if (!c.isPrint()) c = QLatin1Char(' ');
    return text.trimmed();
}
}  // namespace

HistoryGate::HistoryGate(HistoryStore& store) : store_(&store), list_(store.blockList()) {}

bool HistoryGate::blocks(const QString& number) const {
    return list_->match(number).has_value();
}

bool HistoryGate::screens() const {
    return list_->blocksAnyone();
}

void HistoryGate::refused(const platform::telephony::RefusedCall& call) {
    using Reason = platform::telephony::RefusedCall::Reason;
    CallRecord row;
    row.startedMs = platform::desktop::currentDateTimeUtc().toMSecsSinceEpoch();
    row.line = call.line;
    row.name = printable(call.name);
    row.number = printable(call.number);
    row.outcome = call.reason == Reason::Blocked ? Outcome::Blocked : Outcome::RefusedOff;
    const qint64 entry = call.reason == Reason::Blocked ? list_->match(call.number).value_or(0) : 0;
    const QString who = row.number.isEmpty() ? QStringLiteral("a withheld number") : row.number;
    qCInfo(lcGate).noquote()
        << (call.reason == Reason::Blocked
                ? QStringLiteral("Call from %1 blocked.").arg(who)
                : QStringLiteral("Call from %1 refused: the machine is off.").arg(who));
    // The report may come from a line's own thread: the store takes it from any thread, and
    // the lock keeps it from ending in between.
    std::lock_guard lock(mutex_);
    if (store_) store_->recordRefused(row, entry);
}

void HistoryGate::detach() {
    std::lock_guard lock(mutex_);
    store_ = nullptr;
}

}  // namespace kestrin::history
