/*
 * Runs the telephony providers for as long as somebody uses them and spreads what they report.
 * acquire() adds a user's sink to the fan-out, and the first user starts the providers; release()
 * takes the sink out, and the last one stops them. Providers are given only the fan-out, which
 * passes events on to the sinks and questions about callers to the call gate.
 */
#include "platform/telephony/TelephonyService.h"

#include <algorithm>
#include <mutex>

#include "platform/Error.h"
#include "platform/telephony/TAPI.h"

namespace platform::telephony {

// The one sink the providers see: it hands each event to every live user. Providers may raise
// from their own threads while the GUI thread adds or removes users, hence the lock.
class TelephonyService::Fanout : public EventSink {
  public:
    void add(EventSink* s) {
        std::lock_guard lock(mutex_);
        sinks_.push_back(s);
    }
    void remove(EventSink* s) {
        std::lock_guard lock(mutex_);
        std::erase(sinks_, s);
    }
    void raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event,
               std::shared_ptr<ITAddress> address) override {
        // Held during the calls, so once remove() has returned, no call into that sink is running.
        // A sink must not add or remove users from its raise(), since the mutex is not recursive;
        // TAPI::raise() only queues the event.
        std::lock_guard lock(mutex_);
        for (EventSink* s : sinks_) s->raise(kind, event, address);
    }

    bool blocks(const QString& number) override {
        const std::shared_ptr<CallGate> g = gate();
        return g && g->blocks(number);
    }
    bool screens() override {
        const std::shared_ptr<CallGate> g = gate();
        return g && g->screens();
    }
    void refused(const RefusedCall& call) override {
        if (const std::shared_ptr<CallGate> g = gate()) g->refused(call);
    }
    void setGate(std::shared_ptr<CallGate> g) {
        std::lock_guard lock(gateMutex_);
        gate_ = std::move(g);
    }

  private:
    // Hands out a shared pointer of its own, so the gate is called outside the lock and stays
    // alive even if setGate() replaces it meanwhile.
    std::shared_ptr<CallGate> gate() {
        std::lock_guard lock(gateMutex_);
        return gate_;
    }

    std::mutex mutex_;
    std::vector<EventSink*> sinks_;
    // Apart from the sinks' lock: a gate's report may raise nothing, but must never wait for a
    // delivery in progress.
    std::mutex gateMutex_;
    std::shared_ptr<CallGate> gate_;
};

TelephonyService::TelephonyService() : fanout_(std::make_unique<Fanout>()) {}

TelephonyService::~TelephonyService() {
    // Members go in reverse order of declaration, the fan-out before the providers, so they are
    // stopped here while it still exists.
    if (users_ > 0)
        for (auto& p : providers_) p->shutdown();
}

void TelephonyService::addProvider(std::shared_ptr<Provider> provider) {
    // With users present the provider has missed the start in acquire(). If initialize() throws,
    // it is not added.
    if (users_ > 0) provider->initialize(*fanout_);
    providers_.push_back(std::move(provider));
}

std::shared_ptr<TAPI> TelephonyService::createTapi() {
    if (!createFailure_.isEmpty()) throw Error(createFailure_);
    return std::make_shared<TAPI>(*this);
}

void TelephonyService::setCreateFailure(const QString& description) {
    createFailure_ = description;
}

void TelephonyService::setCallGate(std::shared_ptr<CallGate> gate) {
    fanout_->setGate(std::move(gate));
}

std::vector<std::shared_ptr<ITAddress>> TelephonyService::addresses() {
    std::vector<std::shared_ptr<ITAddress>> all;
    if (users_ == 0) return all;
    for (auto& p : providers_) {
        auto a = p->addresses();
        all.insert(all.end(), a.begin(), a.end());
    }
    return all;
}

void TelephonyService::acquire(EventSink& sink) {
    // Before the providers start, so that events raised during initialize() reach this sink as
    // well.
    fanout_->add(&sink);
    if (users_++ == 0) {
        try {
            for (auto& p : providers_) p->initialize(*fanout_);
        } catch (...) {
            --users_;
            fanout_->remove(&sink);
            throw;
        }
    }
}

void TelephonyService::release(EventSink& sink) {
    // Taken out first: what the providers raise while shutting down no longer reaches this user.
    fanout_->remove(&sink);
    if (users_ > 0 && --users_ == 0)
        for (auto& p : providers_) p->shutdown();
}

}  // namespace platform::telephony
