/*
 * Keeps one line's calls and registration state, and turns reports about them into answers and
 * events for the machine. The registration reports set reg_, its reason and reachable_ together
 * under regMutex_ and may then raise a state event; State, OutOfServiceReason and
 * registrationVerdict read under the same lock. setNotificationsRegistered can sleep on
 * regChanged_ until a success or failure is reported. The calls have a lock of their own, and
 * events go to the attached sink, or nowhere when there is none.
 */
#include "platform/telephony/sip/SipLine.h"

#include <QCoreApplication>
#include <QDebug>

#include "platform/Error.h"
#include "platform/telephony/NotInService.h"
#include "platform/telephony/sip/SipCall.h"

namespace platform::telephony::sip {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::sip::SipLine)
};
}  // namespace

namespace {

class LineTerminals : public ITTerminalSupport {};

class LineCapabilities : public ITAddressCapabilities {
  public:
    std::shared_ptr<ITTerminalSupport> QueryTerminalSupport() override {
        return std::make_shared<LineTerminals>();
    }
};

}  // namespace

SipLine::SipLine(LineConfig config, uint32_t index, std::shared_ptr<sound::LineChannel> channel)
    : config_(std::move(config)), index_(index), channel_(std::move(channel)) {}

std::shared_ptr<ITCollection<ITCallInfo>> SipLine::Calls() {
    std::lock_guard lock(callsMutex_);
    // The caller gets a snapshot: calls added or removed later do not change it, and the calls in
    // it stay alive as long as it does.
    std::vector<std::shared_ptr<ITCallInfo>> list(calls_.begin(), calls_.end());
    return std::make_shared<ITCollection<ITCallInfo>>(std::move(list));
}

std::shared_ptr<ITAddressCapabilities> SipLine::QueryAddressCapabilities() {
    return std::make_shared<LineCapabilities>();
}

ADDRESS_STATE SipLine::State() {
    std::lock_guard lock(regMutex_);
    if (!unavailable_.isEmpty()) return AS_OUTOFSERVICE;
    // Registration::None is not counted as out: a line that has not begun to register yet still
    // shows as in service.
    const bool out = reg_ == Registration::Keyring || reg_ == Registration::Pending ||
                     reg_ == Registration::Failed;
    return config_.registers() && out ? AS_OUTOFSERVICE : AS_INSERVICE;
}

QString SipLine::OutOfServiceReason() {
    std::lock_guard lock(regMutex_);
    if (!unavailable_.isEmpty()) return unavailable_;
    if (reg_ == Registration::Keyring) return Text::tr("waiting for the keyring");
    if (reg_ == Registration::Pending) return QStringLiteral("registering");
    return reg_ == Registration::Failed ? regFailure_ : QString();
}

std::optional<QString> SipLine::registrationVerdict() {
    std::lock_guard lock(regMutex_);
    if (!unavailable_.isEmpty()) return unavailable_;
    // An empty string means registered, while nullopt means there is no verdict yet (None, Keyring
    // or Pending), so callers must tell the two apart.
    if (reg_ == Registration::Ok) return QString();
    if (reg_ == Registration::Failed) return regFailure_;
    return std::nullopt;
}

void SipLine::setNotificationsRegistered(bool registered) {
    if (registered) {
        std::lock_guard lock(regMutex_);
        if (!unavailable_.isEmpty()) throw Error(unavailable_);
    }
    if (registered && config_.registers()) {
        std::unique_lock lock(regMutex_);
        // The keyring answers on this thread: waiting here would only hold that answer up.
        if (reg_ == Registration::Keyring) {
            notifications_ = true;
            return;
        }
        // A little past the line's own deadline, so that its verdict (and reason) arrives.
        const auto until = regStart_ + std::chrono::milliseconds(config_.registrationTimeoutMs) +
                           std::chrono::milliseconds(300);
        // The wait releases regMutex_ while it sleeps, so the SIP loop can report meanwhile, and
        // holds it again afterwards for the reads of reg_ and regFailure_. The limit counts from
        // the start of the registration, not from this call: with a timeout of 5000 ms and a
        // registration begun 2 s ago, at most 3.3 s remain. When reg_ is not Pending it returns at
        // once.
        regChanged_.wait_until(lock, until, [this] { return reg_ != Registration::Pending; });
        // Registered for calls whatever the registrar said: the line keeps trying, and takes
        // its calls as soon as the registrar holds it.
        notifications_ = true;
        if (reg_ != Registration::Ok) {
            const QString why =
                reg_ == Registration::Failed
                    ? regFailure_
                    : Text::tr("no answer within %1 s").arg(config_.registrationTimeoutMs / 1000.0);
            throw NotInService(Text::tr("The line \"%1\" is not registered with %2: %3")
                                   .arg(config_.name, config_.registrar, why));
        }
    }
    // Reached when switching off, for a line without a registrar, and after a successful
    // registration.
    notifications_ = registered;
}

uint32_t SipLine::waveDeviceId(const QString& deviceClass) {
    const QString c = deviceClass.toLower();
    if (c == QLatin1String("wave/in") || c == QLatin1String("wave/out")) return index_;
    throw Error(Text::tr("The line has no device of the class %1.").arg(deviceClass));
}

void SipLine::raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event) {
    // The pointer is loaded once, so the null test and the call use the same sink even if attach()
    // swaps it in between.
    if (EventSink* s = sink_.load()) s->raise(kind, std::move(event), shared_from_this());
}

bool SipLine::blocks(const QString& number) {
    EventSink* s = sink_.load();
    // Without a sink no number is blocked.
    return s && s->blocks(number);
}

void SipLine::refused(const QString& name, const QString& number, RefusedCall::Reason reason) {
    if (EventSink* s = sink_.load()) s->refused({config_.name, name, number, reason});
}

void SipLine::addCall(std::shared_ptr<SipCall> call) {
    std::lock_guard lock(callsMutex_);
    calls_.push_back(std::move(call));
}

void SipLine::removeCall(const SipCall* call) {
    std::shared_ptr<SipCall> last;  // released outside the lock
    std::lock_guard lock(callsMutex_);
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
        if (it->get() == call) {
            // Takes over the list's reference, so the erase below destroys only an empty pointer.
            // Locals are destroyed in reverse order: the lock goes first, then the call, whose
            // destructor therefore never runs under callsMutex_.
            last = std::move(*it);
            calls_.erase(it);
            break;
        }
    }
}

void SipLine::setUnavailable(const QString& why) {
    std::lock_guard lock(regMutex_);
    // Outranks reg_ wherever the state is read: with a reason set here, the line is out of service
    // even if it has no registrar.
    unavailable_ = why;
}

void SipLine::awaitingKeyring() {
    {
        std::lock_guard lock(regMutex_);
        if (reg_ == Registration::Keyring) return;
        reg_ = Registration::Keyring;
        regFailure_.clear();
        reachable_ = false;
    }
    // Raised after the block has released regMutex_: the mutex is not recursive, so a sink that
    // asked for State() from within its handler would otherwise block on it.
    raise(TE_ADDRESS, std::make_shared<ITAddressEvent>(AE_STATE, shared_from_this()));
}

void SipLine::registrationStarted() {
    {
        std::lock_guard lock(regMutex_);
        reg_ = Registration::Pending;
        regFailure_.clear();
        // Starts the period that setNotificationsRegistered measures its wait from.
        regStart_ = std::chrono::steady_clock::now();
        // Until the registrar accepts the line, acceptsCalls() is false even with notifications
        // switched on.
        reachable_ = false;
    }
    raise(TE_ADDRESS, std::make_shared<ITAddressEvent>(AE_STATE, shared_from_this()));
}

void SipLine::registrationSucceeded() {
    bool changed;
    {
        std::lock_guard lock(regMutex_);
        // A renewed success on a line that is already registered changes nothing visible, so it is
        // neither logged nor raised again.
        changed = reg_ != Registration::Ok;
        reg_ = Registration::Ok;
        regFailure_.clear();
        reachable_ = true;
    }
    regChanged_.notify_all();
    if (!changed) return;
    qInfo().noquote() << QStringLiteral("The line \"%1\" is registered with %2.")
                             .arg(config_.name, config_.registrar);
    raise(TE_ADDRESS, std::make_shared<ITAddressEvent>(AE_STATE, shared_from_this()));
}

void SipLine::registrationFailed(const QString& why) {
    bool changed;
    {
        std::lock_guard lock(regMutex_);
        // A new reason counts as a change too: "timeout" twice in a row is reported once, but
        // "timeout" followed by "forbidden" is reported twice.
        changed = reg_ != Registration::Failed || regFailure_ != why;
        reg_ = Registration::Failed;
        regFailure_ = why;
        reachable_ = false;
    }
    regChanged_.notify_all();
    // Once per reason, not once per try: the line keeps trying for as long as it fails.
    if (!changed) return;
    qWarning().noquote() << QStringLiteral("The line \"%1\" is not registered with %2: %3")
                                .arg(config_.name, config_.registrar, why);
    raise(TE_ADDRESS, std::make_shared<ITAddressEvent>(AE_STATE, shared_from_this()));
}

}  // namespace platform::telephony::sip
