/*
 * Passes a call's operations to the line's thread and its changes back to the line as events.
 * Answer, Disconnect and GenerateDigits queue work through ModemLine::run and wait, while
 * DetectDigits just sets an atomic flag. In the other direction setState and setCallerId store the
 * new value before they raise the event, so a handler reads what the event tells of.
 */
#include "platform/telephony/modem/ModemCall.h"

#include <QCoreApplication>

#include "platform/Error.h"
#include "platform/telephony/modem/ModemLine.h"
#include "platform/telephony/modem/ModemWorker.h"

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::ModemCall)
};
}  // namespace

QString ModemCall::CallInfoString(CALLINFO_STRING which) {
    std::lock_guard lock(idMutex_);
    if (!id_.any()) throw Error(Text::tr("The line delivered no caller-ID for this call."));
    const QString& v = which == CIS_CALLERIDNAME ? id_.name : id_.number;
    return v.isEmpty() ? QStringLiteral("UNKNOWN") : v;
}

std::shared_ptr<ITAddress> ModemCall::Address() {
    return line_;
}

void ModemCall::Answer() {
    auto self = shared_from_this();
    // The work holds the call itself, since it may still run after run() has given up waiting.
    line_->run([self](ModemWorker& w) { w.answer(self); });
}

void ModemCall::Disconnect(DISCONNECT_CODE /*code*/) {
    auto self = shared_from_this();
    line_->run([self](ModemWorker& w) { w.hangUp(self); });
}

void ModemCall::DetectDigits(int32_t digitMode) {
    if (state_.load() == CS_DISCONNECTED) throw Error(Text::tr("The call is already gone."));
    detecting_ = digitMode == LINEDIGITMODE_DTMF;
}

void ModemCall::GenerateDigits(const QString& digits, int32_t /*digitMode*/) {
    auto self = shared_from_this();
    line_->run([self, digits](ModemWorker& w) { w.sendKeys(self, digits); });
}

void ModemCall::setState(CALL_STATE state) {
    if (state_.exchange(state) == state) return;
    // Taken off the line before the event, so that Calls() no longer lists it. The line's
    // reference may be the last one, so the caller must hold its own.
    if (state == CS_DISCONNECTED) line_->setCall(nullptr);
    line_->raise(TE_CALLSTATE, std::make_shared<ITCallStateEvent>(shared_from_this(), state));
}

void ModemCall::setCallerId(const ModemCallerId& id) {
    {
        // Released before the event: CallInfoString takes the same mutex, which is not recursive.
        std::lock_guard lock(idMutex_);
        id_ = id;
    }
    line_->raise(TE_CALLINFOCHANGE,
                 std::make_shared<ITCallInfoChangeEvent>(shared_from_this(), CIC_CALLERID));
}

}  // namespace platform::telephony::modem
