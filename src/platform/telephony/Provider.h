#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/telephony/CallGate.h"
#include "platform/telephony/Interfaces.h"

namespace platform::telephony {

// Where a provider raises its events. Thread-safe: a provider may call raise() from any thread;
// the telephony object delivers the event on the GUI thread, in the order raised.
class EventSink {
  public:
    virtual ~EventSink() = default;
    // `address` is the address the event belongs to; delivery is filtered by its registration.
    virtual void raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event,
                       std::shared_ptr<ITAddress> address) = 0;
    // The service's call gate (CallGate.h), asked before a new call is offered: true when the
    // caller is to be refused. Any thread.
    virtual bool blocks(const QString& /*number*/) { return false; }
    // Whether blocks() may say true for any caller (CallGate::screens). Any thread.
    virtual bool screens() { return false; }
    // A new call the provider refused itself (blocked, or nobody taking calls). Any thread.
    virtual void refused(const RefusedCall& /*call*/) {}
};

// A telephony service provider: a set of lines (addresses) of one kind. The telephony service
// initialises it when the first telephony object (or legacy line application) starts, and shuts
// it down when the last one ends.
class Provider {
  public:
    virtual ~Provider() = default;
    virtual void initialize(EventSink& sink) = 0;
    virtual void shutdown() = 0;
    // The provider's addresses, in a stable order, while it is initialised.
    virtual std::vector<std::shared_ptr<ITAddress>> addresses() = 0;
};

}  // namespace platform::telephony
