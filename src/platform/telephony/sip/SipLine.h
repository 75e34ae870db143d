#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/telephony/Interfaces.h"
#include "platform/telephony/Provider.h"
#include "platform/telephony/sip/LinesConfig.h"

namespace platform::sound {
class LineChannel;
}

namespace platform::telephony::sip {

class SipCall;

// One SIP line as the machine sees it: an address with its calls, its registration for call
// notifications, and the wave devices of its audio (WaveIn n / WaveOut n, n = the line's index).
//
// Threads: the ITAddress methods run on the GUI thread. The SIP loop adds and removes calls,
// reports the registrar's answers and raises events through the methods marked "any thread";
// the state they share is locked or atomic.
class SipLine : public ITAddress, public std::enable_shared_from_this<SipLine> {
  public:
    SipLine(LineConfig config, uint32_t index, std::shared_ptr<sound::LineChannel> channel);

    QString AddressName() override { return config_.name; }
    QString ServiceProviderName() override { return QStringLiteral("kestrin-sip.tsp"); }
    std::shared_ptr<ITCollection<ITCallInfo>> Calls() override;
    int32_t MediaTypes() override { return TAPIMEDIATYPE_AUDIO; }
    std::shared_ptr<ITAddressCapabilities> QueryAddressCapabilities() override;
    ADDRESS_STATE State() override;
    QString OutOfServiceReason() override;
    // While the first registration is under way, waits for its verdict (at most the line's
    // registration timeout after it began). A line that is not registered is registered for
    // its calls all the same and throws NotInService with the reason; it keeps trying, and when
    // it is registered it raises AE_STATE and takes calls. A line still waiting for the keyring's
    // answer is registered for its calls at once, without waiting or throwing: that answer comes
    // on the calling thread, and the line's reason says what it waits for until it registers. A
    // line that cannot listen throws Error and stays off.
    void setNotificationsRegistered(bool registered) override;
    uint32_t waveDeviceId(const QString& deviceClass) override;

    const LineConfig& config() const { return config_; }
    // The password the keyring gave, for the registration. SIP loop only, before it starts.
    void takePassword(const QString& password) { config_.password = password; }
    // The registrar's verdict once there is one: empty when it holds the line, else why not
    // (also when the line cannot listen). Nothing while the line has not asked yet or waits.
    std::optional<QString> registrationVerdict();
    const std::shared_ptr<sound::LineChannel>& channel() const { return channel_; }
    // The number of the line's audio devices.
    uint32_t index() const { return index_; }

    // Any thread.
    bool acceptsCalls() const { return notifications_.load() && reachable_.load(); }
    void attach(EventSink* sink) { sink_.store(sink); }
    void raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event);
    // The call gate's answer for a new caller, and the report of a call refused (any thread).
    bool blocks(const QString& number);
    void refused(const QString& name, const QString& number, RefusedCall::Reason reason);
    void addCall(std::shared_ptr<SipCall> call);
    void removeCall(const SipCall* call);

    // Registration, reported by the SIP loop. A change of state or reason raises AE_STATE and
    // goes to standard error.
    // The line's password is asked of the keyring, which has not answered yet (any thread).
    void awaitingKeyring();
    void registrationStarted();
    void registrationSucceeded();
    void registrationFailed(const QString& why);
    // The line cannot work at all (it cannot listen); registering for its calls fails with `why`.
    void setUnavailable(const QString& why);

  private:
    enum class Registration { None, Keyring, Pending, Ok, Failed };

    LineConfig config_;
    uint32_t index_;
    std::shared_ptr<sound::LineChannel> channel_;
    std::atomic<EventSink*> sink_{nullptr};
    std::atomic<bool> notifications_{false};
    // Calls can reach the line: it has no registrar, or the registrar holds it.
    std::atomic<bool> reachable_{true};

    std::mutex callsMutex_;
    std::vector<std::shared_ptr<SipCall>> calls_;

    std::mutex regMutex_;
    std::condition_variable regChanged_;
    Registration reg_ = Registration::None;
    QString regFailure_;  // why the line is not registered
    QString unavailable_;
    std::chrono::steady_clock::time_point regStart_;
};

}  // namespace platform::telephony::sip
