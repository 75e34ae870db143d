/*
 * Carries the machine's operations on a call to its session and the session's state back. Answer,
 * Disconnect and GenerateDigits run on the SIP loop and wait for it, so whatever the session
 * throws reaches the caller, while digit detection is only an atomic flag. State changes come in
 * through setState, which passes them on to the line. The session is held weakly, so a call can
 * outlive it.
 */
#include "platform/telephony/sip/SipCall.h"

#include <QCoreApplication>

#include "platform/Error.h"
#include "platform/telephony/sip/CallSession.h"
#include "platform/telephony/sip/SipLine.h"
#include "platform/telephony/sip/SipLoop.h"

namespace platform::telephony::sip {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::sip::SipCall)
};
}  // namespace

namespace {
Error gone() {
    return Error(Text::tr("The call is already gone."));
}
}  // namespace

SipCall::SipCall(std::shared_ptr<SipLine> line, std::shared_ptr<SipLoop> loop,
                 std::optional<CallerIdentity> caller)
    : line_(std::move(line)), loop_(std::move(loop)), caller_(std::move(caller)) {}

QString SipCall::CallInfoString(CALLINFO_STRING which) {
    if (!caller_) throw Error(Text::tr("The caller's identity was not delivered."));
    if (which == CIS_CALLERIDNAME) return QString::fromStdString(caller_->name);
    if (which == CIS_CALLERIDNUMBER) return QString::fromStdString(caller_->number);
    throw Error(Text::tr("No such call information."));
}

std::shared_ptr<ITAddress> SipCall::Address() {
    return line_;
}

std::shared_ptr<CallSession> SipCall::session() const {
    auto s = session_.lock();
    // Two ways to be gone: the session object has been destroyed, or it still exists but the call
    // has already reached the disconnected state.
    if (!s || state_.load() == CS_DISCONNECTED) throw gone();
    return s;
}

void SipCall::Answer() {
    // The session is looked up inside the task, since session_ belongs to the loop's thread.
    loop_->call([this] { session()->answer(); });
}

void SipCall::Disconnect(DISCONNECT_CODE code) {
    loop_->call([this, code] { session()->disconnect(code); });
}

void SipCall::DetectDigits(int32_t digitMode) {
    if (state_.load() == CS_DISCONNECTED) throw gone();
    // Any mode other than LINEDIGITMODE_DTMF switches detection off.
    detecting_ = digitMode == LINEDIGITMODE_DTMF;
}

void SipCall::GenerateDigits(const QString& digits, int32_t /*digitMode*/) {
    const std::string keys = digits.toStdString();
    loop_->call([this, keys] { session()->generateDigits(keys); });
}

void SipCall::setState(CALL_STATE state) {
    if (state_.exchange(state) == state) return;
    // Holds the call through the rest of this method: removeCall drops the list's reference, which
    // may be the last other one.
    auto self = shared_from_this();
    // Off the line's list first: whoever sees the disconnected state must not find the call
    // still listed.
    if (state == CS_DISCONNECTED) line_->removeCall(this);
    line_->raise(TE_CALLSTATE, std::make_shared<ITCallStateEvent>(self, state));
}

}  // namespace platform::telephony::sip
