#pragma once

#include <cstdint>

#include "platform/Error.h"

namespace platform::telephony {

// Registering for an address's calls worked, but the address cannot take calls now: its
// registrar does not hold the line (yet). The registration stands all the same, so the
// address's calls arrive as soon as it is back in service (it raises AE_STATE then); the
// description says why it is out of service now.
//
// A provider throws it from setNotificationsRegistered(true) with its notifications already on;
// the telephony object adds the cookie of the registration it kept.
class NotInService : public Error {
  public:
    explicit NotInService(const QString& description, int32_t cookie = 0)
        : Error(description), cookie_(cookie) {}
    // The registration, for UnregisterNotifications.
    int32_t cookie() const { return cookie_; }

  private:
    int32_t cookie_;
};

}  // namespace platform::telephony
