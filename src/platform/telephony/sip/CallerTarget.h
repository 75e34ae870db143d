#pragma once

#include <optional>
#include <string>

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

// Where our requests in a call's dialog (the BYE) go when the caller called us itself. A phone
// behind NAT names its private address in Contact, which never receives them; its requests come
// from the address its NAT maps, and that is where it listens (as rport does for answers). So
// the dialog's target is the caller's Contact with the host and port its request came from.
//
// Nothing for a request that came through a proxy (it has a Record-Route, or more than one Via):
// the dialog's route is the proxy's to keep.
std::optional<std::string> callerTarget(const struct sip_msg* request);

// Points the dialog's remote target at `uri` (a SIP URI from callerTarget). A re-INVITE points
// it back at the caller's Contact, so this is done again before we send into the dialog.
int aimDialog(struct sip_dialog* dialog, const std::string& uri);

}  // namespace platform::telephony::sip
