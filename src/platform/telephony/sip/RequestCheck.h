#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

// The answer to a request the line will not act on.
struct Rejection {
    uint16_t code;
    std::string reason;
    std::string headers;  // extra header lines, each ending in CRLF
};

// What every request must carry before the line acts on it (libre lets some broken ones
// through): one Call-ID, From, To and CSeq, a CSeq naming the request's method, and a
// Content-Length that is a number no larger than the body that came. None for ACK, which is
// never answered.
std::optional<Rejection> checkRequest(const struct sip_msg* msg);

// What a new INVITE must offer besides: a sip/sips/tel Request-URI, no extension we lack, and
// a body (if any) of application/sdp.
std::optional<Rejection> checkInvite(const struct sip_msg* msg);

// Sends the rejection statelessly: no transaction stays behind to absorb retransmissions of the
// request, which are refused again as they come, and none to retransmit the answer (a flood of
// refused INVITEs would otherwise leave tens of thousands of timers running).
void reject(struct sip* sip, const struct sip_msg* msg, const Rejection& r);

}  // namespace platform::telephony::sip
