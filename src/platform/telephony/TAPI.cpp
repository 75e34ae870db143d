#include "platform/telephony/TAPI.h"

#include <QCoreApplication>
#include <utility>

#include "platform/telephony/NotInService.h"
#include "platform/telephony/TelephonyService.h"

namespace platform::telephony {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::TAPI)
};
}  // namespace

TAPI::TAPI(TelephonyService& service) : service_(service) {}

TAPI::~TAPI() {
    if (initialized_) Shutdown();
}

void TAPI::Initialize() {
    if (initialized_) throw Error(Text::tr("The telephony object is already initialised."));
    service_.acquire(*this);
    initialized_ = true;
}

void TAPI::Shutdown() {
    if (!initialized_) return;
    for (auto& [cookie, address] : registrations_) {
        try {
            address->setNotificationsRegistered(false);
        } catch (const Error&) {
            // The registration ends with the object whatever the line says.
        }
    }
    registrations_.clear();
    initialized_ = false;
    service_.release(*this);
}

std::shared_ptr<ITCollection<ITAddress>> TAPI::Addresses() {
    if (!initialized_) throw Error(Text::tr("The telephony object is not initialised."));
    return std::make_shared<ITCollection<ITAddress>>(service_.addresses());
}

int32_t TAPI::RegisterCallNotifications(std::shared_ptr<ITAddress> address, bool /*monitor*/,
                                        bool owner, int32_t mediaTypes,
                                        int32_t /*callbackInstance*/) {
    if (!initialized_) throw Error(Text::tr("The telephony object is not initialised."));
    if (!address) throw Error(Text::tr("No address to register on."));
    if (owner && (address->MediaTypes() & mediaTypes) == 0)
        throw Error(Text::tr("The address \"%1\" cannot take calls of these media types.")
                        .arg(address->AddressName()));
    try {
        address->setNotificationsRegistered(true);
    } catch (const NotInService& e) {
        // The address takes its calls once it is back in service: the registration is kept.
        throw NotInService(e.description(), keep(std::move(address)));
    }
    return keep(std::move(address));
}

int32_t TAPI::keep(std::shared_ptr<ITAddress> address) {
    const int32_t cookie = nextCookie_++;
    registrations_[cookie] = std::move(address);
    return cookie;
}

void TAPI::UnregisterNotifications(int32_t cookie) {
    auto it = registrations_.find(cookie);
    if (it == registrations_.end())
        throw Error(Text::tr("No registration with the cookie %1.").arg(cookie));
    auto address = it->second;
    registrations_.erase(it);
    if (!registered(address)) address->setNotificationsRegistered(false);
}

void TAPI::raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event,
                 std::shared_ptr<ITAddress> address) {
    bool wake = false;
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back({kind, std::move(event), std::move(address)});
        wake = !std::exchange(drainPosted_, true);
    }
    if (wake) post();
}

void TAPI::post() {
    QMetaObject::invokeMethod(
        this, [this] { drain(); }, Qt::QueuedConnection);
}

// GUI thread.
void TAPI::drain() {
    {
        std::lock_guard lock(pendingMutex_);
        drainPosted_ = false;
    }
    for (;;) {
        Pending p;
        bool cover = false;
        {
            std::lock_guard lock(pendingMutex_);
            if (pending_.empty()) return;
            p = std::move(pending_.front());
            pending_.pop_front();
            cover = !pending_.empty() && !std::exchange(drainPosted_, true);
        }
        // The handler may yield: what is still queued must be waiting in the GUI thread's
        // queue by then. The drain posted here finds nothing if the loop gets there first.
        if (cover) post();
        deliver(p.kind, std::move(p.event), std::move(p.address));
    }
}

void TAPI::deliver(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event,
                   std::shared_ptr<ITAddress> address) {
    if (!initialized_ || !sink_ || (eventFilter_ & kind) == 0) return;
    // A change of an address's state concerns whoever may want to register on it.
    const auto* a = dynamic_cast<const ITAddressEvent*>(event.get());
    const bool stateChange = kind == TE_ADDRESS && a && a->Event() == AE_STATE;
    if (!stateChange && !registered(address)) return;
    sink_->Event(kind, std::move(event));
}

bool TAPI::registered(const std::shared_ptr<ITAddress>& address) const {
    for (const auto& [cookie, a] : registrations_)
        if (a == address) return true;
    return false;
}

}  // namespace platform::telephony
