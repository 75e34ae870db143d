#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "platform/telephony/Provider.h"

namespace platform::telephony {

class TAPI;

// The process's telephony service: its providers and the telephony objects made on them. The
// program makes one at start-up (with the SIP provider); tests make one with simulated lines.
//
// GUI thread only, except EventSink::raise of the objects it hands to providers.
class TelephonyService {
  public:
    TelephonyService();
    ~TelephonyService();
    TelephonyService(const TelephonyService&) = delete;
    TelephonyService& operator=(const TelephonyService&) = delete;

    void addProvider(std::shared_ptr<Provider> provider);

    // Makes a new telephony object. Throws when the service cannot make one (tests can make
    // it fail with setCreateFailure).
    std::shared_ptr<TAPI> createTapi();
    void setCreateFailure(const QString& description);

    // Which callers are refused before anyone sees their call, and who learns of the calls
    // refused; none lets every call through.
    void setCallGate(std::shared_ptr<CallGate> gate);

    // Every address of every initialised provider; item i is legacy line device i - 1.
    std::vector<std::shared_ptr<ITAddress>> addresses();

    // Reference-counted start and stop of the providers (telephony objects and legacy line
    // applications both hold one).
    void acquire(EventSink& sink);
    void release(EventSink& sink);

  private:
    class Fanout;
    std::vector<std::shared_ptr<Provider>> providers_;
    std::unique_ptr<Fanout> fanout_;
    int users_ = 0;
    QString createFailure_;
};

}  // namespace platform::telephony
