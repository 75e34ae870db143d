#pragma once

#include <QString>
#include <memory>

#include "platform/telephony/Collection.h"
#include "platform/telephony/TapiTypes.h"

// The telephony object model. Providers implement ITAddress and Call; the machine sees them
// through these interfaces only. All methods are called on the GUI thread; an implementation
// that runs threads of its own hands work to them itself. Every failure throws platform::Error.
namespace platform::telephony {

class ITAddress;

class ITCallInfo {
  public:
    virtual ~ITCallInfo() = default;
    virtual CALL_STATE CallState() = 0;
    // Throws when the line delivered no such information for the call.
    virtual QString CallInfoString(CALLINFO_STRING which) = 0;
    virtual std::shared_ptr<ITAddress> Address() = 0;
};

class ITBasicCallControl {
  public:
    virtual ~ITBasicCallControl() = default;
    virtual void Answer() = 0;
    // Throws on a call that is already gone.
    virtual void Disconnect(DISCONNECT_CODE code) = 0;
};

class ITLegacyCallMediaControl {
  public:
    virtual ~ITLegacyCallMediaControl() = default;
    virtual void DetectDigits(int32_t digitMode) = 0;
    virtual void GenerateDigits(const QString& digits, int32_t digitMode) = 0;
};

// One object answers all three call interfaces, as a call does.
class Call : public ITCallInfo, public ITBasicCallControl, public ITLegacyCallMediaControl {};

class ITTerminalSupport {
  public:
    virtual ~ITTerminalSupport() = default;
};

class ITAddressCapabilities {
  public:
    virtual ~ITAddressCapabilities() = default;
    // The terminal-support view of the same address; nullptr when it has none.
    virtual std::shared_ptr<ITTerminalSupport> QueryTerminalSupport() = 0;
};

class ITAddress {
  public:
    virtual ~ITAddress() = default;
    virtual QString AddressName() = 0;
    virtual QString ServiceProviderName() = 0;
    virtual std::shared_ptr<ITCollection<ITCallInfo>> Calls() = 0;
    // The media-support view: a bit mask, TAPIMEDIATYPE_AUDIO for voice.
    virtual int32_t MediaTypes() = 0;
    virtual std::shared_ptr<ITAddressCapabilities> QueryAddressCapabilities() = 0;
    // Whether the address can take calls now (a provider's line is out of service while its
    // registrar does not hold it), and why not. Each change raises TE_ADDRESS with AE_STATE,
    // which reaches every telephony object, registered on the address or not.
    virtual ADDRESS_STATE State() { return AS_INSERVICE; }
    virtual QString OutOfServiceReason() { return {}; }
    // Whether the address is in service by a registrar's leave, so that out of service it reads
    // "not registered"; a landline's reason (a modem unplugged) stands on its own.
    virtual bool Registers() { return true; }

    // Provider side, used by the telephony object and the legacy line functions only.

    // An application registered (or unregistered) for calls on this address. Throws Error when
    // the address cannot take voice calls at all (notifications stay off), and NotInService when
    // it is registered but cannot take them now (its registrar refused it or does not answer):
    // its notifications are on, and its calls come once it is back in service.
    virtual void setNotificationsRegistered(bool registered) = 0;
    // Opening the address as a legacy line device. Throws when it cannot be opened.
    virtual void openLegacyLine() {}
    // The wave device id of a device class ("wave/in", "wave/out"). Throws when there is none.
    virtual uint32_t waveDeviceId(const QString& deviceClass) = 0;
};

// Event objects, one per event kind.
class ITTapiEventObject {
  public:
    virtual ~ITTapiEventObject() = default;
};

class ITAddressEvent : public ITTapiEventObject {
  public:
    ITAddressEvent(ADDRESS_EVENT e, std::shared_ptr<ITAddress> a,
                   std::shared_ptr<telephony::Call> c = nullptr)
        : event_(e), address_(std::move(a)), call_(std::move(c)) {}
    ADDRESS_EVENT Event() const { return event_; }
    std::shared_ptr<ITAddress> Address() const { return address_; }
    // The call a ring belongs to; nullptr for events of the address alone.
    std::shared_ptr<telephony::Call> Call() const { return call_; }

  private:
    ADDRESS_EVENT event_;
    std::shared_ptr<ITAddress> address_;
    std::shared_ptr<telephony::Call> call_;
};

class ITCallNotificationEvent : public ITTapiEventObject {
  public:
    explicit ITCallNotificationEvent(std::shared_ptr<telephony::Call> c) : call_(std::move(c)) {}
    std::shared_ptr<telephony::Call> Call() const { return call_; }

  private:
    std::shared_ptr<telephony::Call> call_;
};

class ITCallStateEvent : public ITTapiEventObject {
  public:
    ITCallStateEvent(std::shared_ptr<telephony::Call> c, CALL_STATE s)
        : call_(std::move(c)), state_(s) {}
    std::shared_ptr<telephony::Call> Call() const { return call_; }
    CALL_STATE State() const { return state_; }

  private:
    std::shared_ptr<telephony::Call> call_;
    CALL_STATE state_;
};

class ITCallInfoChangeEvent : public ITTapiEventObject {
  public:
    ITCallInfoChangeEvent(std::shared_ptr<telephony::Call> c, CALLINFOCHANGE_CAUSE cause)
        : call_(std::move(c)), cause_(cause) {}
    std::shared_ptr<telephony::Call> Call() const { return call_; }
    CALLINFOCHANGE_CAUSE Cause() const { return cause_; }

  private:
    std::shared_ptr<telephony::Call> call_;
    CALLINFOCHANGE_CAUSE cause_;
};

class ITDigitDetectionEvent : public ITTapiEventObject {
  public:
    ITDigitDetectionEvent(std::shared_ptr<telephony::Call> c, unsigned char digit)
        : call_(std::move(c)), digit_(digit) {}
    std::shared_ptr<telephony::Call> Call() const { return call_; }
    unsigned char Digit() const { return digit_; }

  private:
    std::shared_ptr<telephony::Call> call_;
    unsigned char digit_;
};

}  // namespace platform::telephony
