#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/telephony/Provider.h"

namespace platform::sound {
class VirtualBackend;
class VirtualInput;
class VirtualOutput;
}  // namespace platform::sound

// A simulated telephone line for tests and demonstrations: a test configures its lines and
// drives a simulated caller, then observes what the machine did to the call.
namespace platform::telephony {

struct SimLineConfig {
    QString name = QStringLiteral("Simulated line");
    QString provider = QStringLiteral("simline.tsp");
    int32_t mediaTypes = TAPIMEDIATYPE_AUDIO;
    bool terminalSupport = true;
    bool capabilitiesFail = false;
    bool registrationFails = false;
    bool openFails = false;
    // Wave device ids of the line's audio; none means lineGetID finds no device of that class.
    // With a backend, the provider adds the devices "WaveIn <id>" and "WaveOut <id>" to it
    // (their low byte, as the module names carry it).
    std::optional<uint32_t> waveIn;
    std::optional<uint32_t> waveOut;
};

class SimLine;

struct CallerId {
    QString name;
    QString number;
};

// One call on a simulated line. The test plays the caller through the public methods below;
// the machine sees the call interfaces.
class SimCall : public Call, public std::enable_shared_from_this<SimCall> {
  public:
    SimCall(SimLine& line, std::optional<CallerId> id);

    // Call interfaces.
    CALL_STATE CallState() override { return state_; }
    QString CallInfoString(CALLINFO_STRING which) override;
    std::shared_ptr<ITAddress> Address() override;
    void Answer() override;
    void Disconnect(DISCONNECT_CODE code) override;
    void DetectDigits(int32_t digitMode) override;
    void GenerateDigits(const QString& digits, int32_t digitMode) override;

    // The caller.
    void deliverCallerId(const CallerId& id);  // raises a caller-ID change
    void key(const QString& digits);           // digit events, while detection is on
    void speak(std::vector<int16_t> samples);  // what the caller says from now on (8000 Hz)
    void hangUp();                             // the caller hangs up

    // What the machine did.
    bool answered() const { return answered_; }
    std::optional<DISCONNECT_CODE> disconnectCode() const { return disconnectCode_; }
    const QString& generatedDigits() const { return generated_; }
    int32_t detectMode() const { return detectMode_; }
    // What the caller heard so far (the line's WaveOut device), 8000 Hz.
    std::vector<int16_t> heard() const;

    // Makes the next call of these operations fail.
    QString failAnswer, failDetect, failGenerate;

    // The line refused the call before offering it (the call gate blocked it): nobody sees it.
    void refuse(DISCONNECT_CODE code);
    bool refused() const { return refused_; }

  private:
    void setState(CALL_STATE s);
    SimLine& line_;
    std::optional<CallerId> id_;
    CALL_STATE state_ = CS_OFFERING;
    bool answered_ = false;
    std::optional<DISCONNECT_CODE> disconnectCode_;
    QString generated_;
    int32_t detectMode_ = 0;
    bool refused_ = false;
};

class SimLine : public ITAddress, public std::enable_shared_from_this<SimLine> {
  public:
    SimLine(SimLineConfig config, sound::VirtualBackend* audio);
    ~SimLine() override;

    QString AddressName() override { return config_.name; }
    QString ServiceProviderName() override { return config_.provider; }
    std::shared_ptr<ITCollection<ITCallInfo>> Calls() override;
    int32_t MediaTypes() override { return config_.mediaTypes; }
    std::shared_ptr<ITAddressCapabilities> QueryAddressCapabilities() override;
    ADDRESS_STATE State() override {
        return outOfService_.isEmpty() ? AS_INSERVICE : AS_OUTOFSERVICE;
    }
    QString OutOfServiceReason() override { return outOfService_; }
    void setNotificationsRegistered(bool registered) override;
    void openLegacyLine() override;
    uint32_t waveDeviceId(const QString& deviceClass) override;

    // The test side. A caller the call gate blocks is refused at once (refused(), DC_REJECTED)
    // and never offered; one offered without caller-ID counts as withheld.
    std::shared_ptr<SimCall> offerCall(std::optional<CallerId> id = std::nullopt);
    void ring();  // one ring of each offering call
    // One ring of this call, whatever its state (a line may still report rings of a call
    // that the machine has just rejected).
    void ring(const std::shared_ptr<SimCall>& call);
    // Out of service with `reason` (a registrar that refused the line), or back in service with
    // an empty one; raises AE_STATE. Registering for calls while out of service registers and
    // throws NotInService.
    void setOutOfService(const QString& reason);
    int registrations() const { return registrations_; }
    int unregistrations() const { return unregistrations_; }
    bool registered() const { return registered_; }
    SimLineConfig& config() { return config_; }
    std::shared_ptr<sound::VirtualInput> waveInDevice() const { return in_; }
    std::shared_ptr<sound::VirtualOutput> waveOutDevice() const { return out_; }

    void attach(EventSink* sink) { sink_ = sink; }
    void raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event);
    void removeCall(const SimCall* call);

  private:
    SimLineConfig config_;
    sound::VirtualBackend* audio_;
    std::shared_ptr<sound::VirtualInput> in_;
    std::shared_ptr<sound::VirtualOutput> out_;
    EventSink* sink_ = nullptr;
    std::vector<std::shared_ptr<SimCall>> calls_;
    bool registered_ = false;
    QString outOfService_;
    int registrations_ = 0;
    int unregistrations_ = 0;
};

class SimProvider : public Provider {
  public:
    // With an audio backend, each line's wave devices become virtual devices in it.
    explicit SimProvider(sound::VirtualBackend* audio = nullptr) : audio_(audio) {}

    std::shared_ptr<SimLine> addLine(SimLineConfig config);

    void initialize(EventSink& sink) override;
    void shutdown() override;
    std::vector<std::shared_ptr<ITAddress>> addresses() override;

    bool initialized() const { return sink_ != nullptr; }

  private:
    sound::VirtualBackend* audio_;
    EventSink* sink_ = nullptr;
    std::vector<std::shared_ptr<SimLine>> lines_;
};

}  // namespace platform::telephony
