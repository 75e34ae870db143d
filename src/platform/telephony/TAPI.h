#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/telephony/Interfaces.h"
#include "platform/telephony/Provider.h"

namespace platform::telephony {

class TelephonyService;

// The event interface of the telephony object: one method, called on the GUI thread.
class ITTAPIDispatchEventNotification {
  public:
    virtual ~ITTAPIDispatchEventNotification() = default;
    virtual void Event(TAPI_EVENT tapiEvent, std::shared_ptr<ITTapiEventObject> event) = 0;
};

// The telephony object. Events of the kinds in EventFilter reach the connected sink on the GUI
// thread, and only for addresses that hold a call-notification registration (an address state
// change, AE_STATE, reaches it for every address).
class TAPI : public QObject, public EventSink, public std::enable_shared_from_this<TAPI> {
    Q_OBJECT
  public:
    explicit TAPI(TelephonyService& service);
    ~TAPI() override;

    void Initialize();
    void Shutdown();

    int32_t EventFilter() const { return eventFilter_; }
    void setEventFilter(int32_t filter) { eventFilter_ = filter; }

    std::shared_ptr<ITCollection<ITAddress>> Addresses();

    // The cookie of the new registration. An address that is registered for its calls but
    // cannot take them now throws NotInService, which carries the cookie: the registration
    // stands. An address that holds several registrations keeps its notifications until the
    // last of them is unregistered, so that a registration renewed before the old one is
    // released never leaves the address unregistered.
    int32_t RegisterCallNotifications(std::shared_ptr<ITAddress> address, bool monitor, bool owner,
                                      int32_t mediaTypes, int32_t callbackInstance);
    void UnregisterNotifications(int32_t cookie);

    // Connecting the event interface (what assigning the object to a WithEvents reference does).
    void connectEvents(ITTAPIDispatchEventNotification* sink) { sink_ = sink; }

    // EventSink, for the providers. Any thread.
    void raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event,
               std::shared_ptr<ITAddress> address) override;

  private:
    void deliver(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event,
                 std::shared_ptr<ITAddress> address);
    bool registered(const std::shared_ptr<ITAddress>& address) const;
    int32_t keep(std::shared_ptr<ITAddress> address);

    TelephonyService& service_;
    bool initialized_ = false;
    int32_t eventFilter_ = 0;
    ITTAPIDispatchEventNotification* sink_ = nullptr;
    std::map<int32_t, std::shared_ptr<ITAddress>> registrations_;
    int32_t nextCookie_ = 1;

    // Events on their way from the lines' threads to the GUI thread, oldest first, under this
    // lock. A burst of them costs the GUI thread one wake-up: raise() posts a drain only when
    // none is waiting in the GUI thread's queue, and a drain delivers every event it finds, in
    // order. An event handler may yield (a nested event loop): before it is called, a drain is
    // posted for the events still queued, so that the yield delivers them as it would deliver
    // anything else posted before it. Events keep their order among themselves; the later ones
    // of a burst may come before work another thread queued on the GUI thread meanwhile (the
    // lines queue nothing else there).
    struct Pending {
        TAPI_EVENT kind{};
        std::shared_ptr<ITTapiEventObject> event;
        std::shared_ptr<ITAddress> address;
    };
    void post();
    void drain();
    std::mutex pendingMutex_;
    std::deque<Pending> pending_;
    bool drainPosted_ = false;  // a drain waits in the GUI thread's queue, not yet started
};

}  // namespace platform::telephony
