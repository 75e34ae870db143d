#include "platform/telephony/sip/SipLine.h"

#include "platform/Error.h"
#include "platform/telephony/sip/SipCall.h"

namespace platform::telephony::sip {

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
    std::vector<std::shared_ptr<ITCallInfo>> list(calls_.begin(), calls_.end());
    return std::make_shared<ITCollection<ITCallInfo>>(std::move(list));
}

std::shared_ptr<ITAddressCapabilities> SipLine::QueryAddressCapabilities() {
    return std::make_shared<LineCapabilities>();
}

void SipLine::setNotificationsRegistered(bool registered) {
    if (registered) {
        std::lock_guard lock(regMutex_);
        if (!unavailable_.isEmpty()) throw Error(unavailable_);
    }
    if (registered && config_.registers()) {
        std::unique_lock lock(regMutex_);
        regChanged_.wait_until(lock,
                               regStart_ + std::chrono::milliseconds(config_.registrationTimeoutMs),
                               [this] { return reg_ != Registration::Pending; });
        if (reg_ == Registration::Failed) throw Error(regFailure_);
        if (reg_ != Registration::Ok)
            throw Error(QStringLiteral("The registrar %1 has not accepted the line \"%2\" yet.")
                            .arg(config_.registrar, config_.name));
    }
    notifications_ = registered;
}

uint32_t SipLine::waveDeviceId(const QString& deviceClass) {
    const QString c = deviceClass.toLower();
    if (c == QLatin1String("wave/in") || c == QLatin1String("wave/out")) return index_;
    throw Error(QStringLiteral("The line has no device of the class %1.").arg(deviceClass));
}

void SipLine::raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event) {
    if (EventSink* s = sink_.load()) s->raise(kind, std::move(event), shared_from_this());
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
            last = std::move(*it);
            calls_.erase(it);
            break;
        }
    }
}

void SipLine::setUnavailable(const QString& why) {
    std::lock_guard lock(regMutex_);
    unavailable_ = why;
}

void SipLine::registrationStarted() {
    std::lock_guard lock(regMutex_);
    reg_ = Registration::Pending;
    regFailure_.clear();
    regStart_ = std::chrono::steady_clock::now();
}

void SipLine::registrationSucceeded() {
    {
        std::lock_guard lock(regMutex_);
        reg_ = Registration::Ok;
        regFailure_.clear();
    }
    regChanged_.notify_all();
}

void SipLine::registrationFailed(const QString& why) {
    {
        std::lock_guard lock(regMutex_);
        reg_ = Registration::Failed;
        regFailure_ = why;
    }
    regChanged_.notify_all();
}

}  // namespace platform::telephony::sip
