// One line in the owner's log for each call that ends: who, when, and what became of it.
#include <QLoggingCategory>

#include "app/frmMain.h"

namespace kestrin {

namespace {
Q_LOGGING_CATEGORY(lcCalls, "kestrin.calls", QtInfoMsg)

QString shownCaller(const frmMain& m) {
    return QStringLiteral("%1 (%2)").arg(m.lblName->text(), m.lblNumber->text());
}
}  // namespace

void frmMain::CallAnswered() {
    callRecord.answered = true;
    callRecord.caller = shownCaller(*this);
}

void frmMain::CallOutcome(const QString& outcome) {
    callRecord.outcome = outcome;
}

void frmMain::LogCallEnd() {
    // Unanswered, the labels still show the caller; answered, they may show a message played to
    // the owner calling in, so the caller is the one kept at the answer.
    const QString caller = callRecord.answered ? callRecord.caller : shownCaller(*this);
    const QString outcome = !callRecord.outcome.isEmpty() ? callRecord.outcome
                            : callRecord.answered         ? QStringLiteral("answered, no message")
                                                          : QStringLiteral("not answered");
    qCInfo(lcCalls).noquote() << QStringLiteral("Call from %1: %2").arg(caller, outcome);
    callRecord = {};
}

}  // namespace kestrin
