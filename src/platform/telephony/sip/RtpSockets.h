#pragma once

#include <cstdint>

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

// The RTP sockets of one line's calls: UDP sockets on even ports of the line's range, tried
// from a random start so that calls after one another do not reuse the port a late packet of
// the last call may still reach.
//
// A call that ends before its answer never told anyone its port (the 180 carries no session
// description): its socket is kept for the next call on that address, so that a caller who
// rings and hangs up costs no socket of its own. One is kept at most. SIP loop only.
class RtpSockets {
  public:
    RtpSockets(uint16_t min, uint16_t max) : min_(min), max_(max) {}
    ~RtpSockets();
    RtpSockets(const RtpSockets&) = delete;
    RtpSockets& operator=(const RtpSockets&) = delete;

    // A socket bound on `host` (its port is ignored), and its port; -1 where none is free.
    int take(const struct sa& host, uint16_t& port);
    // A socket of take() whose port nobody has been told; closed where one is kept already.
    void giveBack(int fd, const struct sa& host, uint16_t port);

  private:
    uint16_t min_, max_;
    int spare_ = -1;
    struct sa spareHost_ {};
    uint16_t sparePort_ = 0;
};

}  // namespace platform::telephony::sip
