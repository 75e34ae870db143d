#pragma once

#include <optional>

#include "platform/telephony/sip/CallerId.h"
#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

// The caller of a request as libre decoded it: every P-Asserted-Identity header read as one
// list, else From (see callerIdentity).
std::optional<CallerIdentity> messageCaller(const struct sip_msg* msg);

}  // namespace platform::telephony::sip
