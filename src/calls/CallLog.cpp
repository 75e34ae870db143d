// One line in the owner's log for each call that ends: who, when, and what became of it.
#include <QLoggingCategory>
#include <algorithm>

#include "app/frmMain.h"
#include "messages/MessageName.h"
#include "platform/desktop/WallClock.h"

namespace kestrin {

namespace {
Q_LOGGING_CATEGORY(lcCalls, "kestrin.calls", QtInfoMsg)

QString shownCaller(const frmMain& m) {
    return QStringLiteral("%1 (%2)").arg(m.lblName->text(), m.lblNumber->text());
}

qint64 nowMs() {
    return platform::desktop::currentDateTimeUtc().toMSecsSinceEpoch();
}

QString lineOf(const std::shared_ptr<platform::telephony::ITCallInfo>& call) {
    try {
        if (const auto address = call->Address()) return address->AddressName();
    } catch (const platform::Error&) {
    }
    return {};
}
}  // namespace

void frmMain::CallOffered(const std::shared_ptr<platform::telephony::ITCallInfo>& call) {
    callRecord = {};
    callRecord.offeredMs = nowMs();
    callRecord.line = lineOf(call);
}

void frmMain::CallAnswered() {
    callRecord.answered = true;
    callRecord.caller = shownCaller(*this);
    callRecord.name = lblName->text();
    callRecord.number = lblNumber->text();
}

void frmMain::CallOutcome(const QString& outcome, history::Outcome kind,
                          const QString& messageFile) {
    callRecord.outcome = outcome;
    callRecord.kind = kind;
    callRecord.messageFile = messageFile;
}

void frmMain::LogCallEnd() {
    // Unanswered, the labels still show the caller; answered, they may show a message played to
    // the owner calling in, so the caller is the one kept at the answer.
    const QString caller = callRecord.answered ? callRecord.caller : shownCaller(*this);
    const QString outcome = !callRecord.outcome.isEmpty() ? callRecord.outcome
                            : callRecord.answered         ? QStringLiteral("answered, no message")
                                                          : QStringLiteral("not answered");
    qCInfo(lcCalls).noquote() << QStringLiteral("Call from %1: %2").arg(caller, outcome);

    history::CallRecord ended;
    ended.startedMs = callRecord.offeredMs;
    ended.durationMs = std::max<qint64>(0, nowMs() - callRecord.offeredMs);
    ended.line = callRecord.line;
    // The caller as the labels showed them while the call was theirs.
    const bool labelsShowCaller = !callRecord.answered;
    ended.name = labelsShowCaller ? lblName->text() : callRecord.name;
    ended.number = labelsShowCaller ? lblNumber->text() : callRecord.number;
    // An owner who got in was played the messages, whatever the recording side said.
    ended.outcome = blnRemote ? history::Outcome::RemotePlayed : callRecord.kind;
    ended.messageFile = ended.outcome == history::Outcome::Message ? callRecord.messageFile : "";
    callRecord = {};
    emit callEnded(ended);
}

void frmMain::CallNotServed(const std::shared_ptr<platform::telephony::ITCallInfo>& call,
                            history::Outcome outcome, const QString& words) {
    history::CallRecord away;
    away.startedMs = nowMs();
    away.line = lineOf(call);
    away.outcome = outcome;
    try {
        away.number =
            InertCallerText(call->CallInfoString(platform::telephony::CIS_CALLERIDNUMBER));
        away.name = InertCallerText(call->CallInfoString(platform::telephony::CIS_CALLERIDNAME));
    } catch (const platform::Error&) {
        // A line without caller-ID: the row says who is unknown.
    }
    if (away.name.isEmpty()) away.name = QStringLiteral("UNKNOWN");
    if (away.number.isEmpty()) away.number = QStringLiteral("UNKNOWN");
    qCInfo(lcCalls).noquote()
        << QStringLiteral("Call from %1 (%2): %3").arg(away.name, away.number, words);
    emit callEnded(away);
}

}  // namespace kestrin
