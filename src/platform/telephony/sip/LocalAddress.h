#pragma once

#include <string>

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

// The local address to name in a Contact or an SDP for `peer`: `bound` itself when it is a
// specific address, else the address the system routes toward `peer` from (with bound's port).
// Never the any-address: a peer cannot send to 0.0.0.0. Any thread (no libre state).
struct sa localAddressToward(const struct sa& peer, const struct sa& bound);

// Adds the transports of kind `tp` (UDP, TCP, or TLS with context `tls`) of a line that listens
// on `listen`. A specific address is one
// transport. 0.0.0.0 is every IPv4 address the system has now, [::] every IPv4 and IPv6 address;
// in each family the one that routes toward `registrar` (a SIP URI, may be empty) comes first:
// the stack sends a request from the first transport of the destination's family, and each
// transport answers from its own address. An errno value when a family could not listen.
// SIP loop only.
int listenOn(struct sip* sip, const struct sa& listen, const std::string& registrar,
             enum sip_transp tp = SIP_TRANSP_UDP, struct tls* tls = nullptr);

}  // namespace platform::telephony::sip
