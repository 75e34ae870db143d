#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/telephony/Interfaces.h"
#include "platform/telephony/Provider.h"
#include "platform/telephony/modem/ModemConfig.h"

namespace platform::sound {
class LineChannel;
}

namespace platform::telephony::modem {

class ModemCall;
class ModemWorker;

// A landline through a voice modem as the machine sees it: an address with its call and the
// wave devices of its audio (WaveIn n / WaveOut n). A thread of its own talks to the modem
// while the provider is initialised; it sets the modem up, raises the line's events and
// carries the call's audio.
//
// Threads: the ITAddress methods and start/stop run on the GUI thread; the methods marked
// "line's thread" are the worker's.
class ModemLine : public ITAddress, public std::enable_shared_from_this<ModemLine> {
  public:
    ModemLine(ModemLineConfig config, uint32_t index, std::shared_ptr<sound::LineChannel> channel);
    ~ModemLine() override;

    QString AddressName() override { return config_.name; }
    QString ServiceProviderName() override { return QStringLiteral("kestrin-modem.tsp"); }
    bool Registers() override { return false; }
    std::shared_ptr<ITCollection<ITCallInfo>> Calls() override;
    int32_t MediaTypes() override { return TAPIMEDIATYPE_AUDIO; }
    std::shared_ptr<ITAddressCapabilities> QueryAddressCapabilities() override;
    ADDRESS_STATE State() override;
    QString OutOfServiceReason() override;
    // Waits for the modem's set-up. A modem without a voice mode throws Error; one that cannot
    // be opened or does not answer registers all the same and throws NotInService (the line
    // keeps trying, and raises AE_STATE once it works).
    void setNotificationsRegistered(bool registered) override;
    uint32_t waveDeviceId(const QString& deviceClass) override;

    // GUI thread: the line's thread runs from start() to stop(); stop() ends a call and puts
    // the modem on hook.
    void start(EventSink* sink);
    void stop();
    // Runs `work` on the line's thread and waits for it; rethrows its Error.
    void run(std::function<void(ModemWorker&)> work);

    const ModemLineConfig& config() const { return config_; }
    const std::shared_ptr<sound::LineChannel>& channel() const { return channel_; }

    // The line's thread.
    bool acceptsCalls() const { return notifications_.load(); }
    void raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event);
    // The call gate's part (any thread): whether callers are screened at all, whether this one
    // is blocked, and the report of a call refused.
    bool screens();
    bool blocks(const QString& number);
    void refused(const QString& name, const QString& number, RefusedCall::Reason reason);
    void setCall(std::shared_ptr<ModemCall> call);
    // The set-up's verdict: in service (empty reasons), out of service for now, or refused for
    // good (no voice mode). A change raises AE_STATE.
    void setVerdict(bool refused, const QString& reason);
    // The work posted by run(), taken one at a time; the wake-up descriptor says there is some.
    std::function<void()> takeWork();
    int wakeFd() const { return wakeFd_; }
    bool stopping() const { return stopping_.load(); }

  private:
    enum class Setup { Probing, Ready, OutOfService, Refused };

    ModemLineConfig config_;
    uint32_t index_;
    std::shared_ptr<sound::LineChannel> channel_;
    std::atomic<EventSink*> sink_{nullptr};
    std::atomic<bool> notifications_{false};
    std::atomic<bool> stopping_{false};
    int wakeFd_ = -1;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable changed_;
    Setup setup_ = Setup::Probing;
    QString reason_;
    std::shared_ptr<ModemCall> call_;
    std::deque<std::function<void()>> work_;
};

}  // namespace platform::telephony::modem
