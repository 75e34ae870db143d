#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>

namespace platform::telephony::sip {

bool sameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b);

// Which of the RTP packets reaching a call's socket come from the caller, and where our RTP
// goes (symmetric RTP).
//
// The endpoint the caller's SDP names is the first choice: its first packet locks the stream
// onto it. A caller behind NAT, or a softphone that names its LAN address while it sends from
// another, is heard from elsewhere: while nothing comes from the SDP endpoint, a run of
// `kRun` consecutive packets (one SSRC, sequence numbers one after another) from one other
// endpoint locks onto that one instead, and our RTP follows it there; should the SDP endpoint
// speak after all, it takes the lock over. Once locked, packets from any third endpoint are
// dropped, and a new SSRC from the locked endpoint is taken only as the stream's own restart:
// the locked SSRC has stopped (nothing of it for `kQuiet`, a few packet times) and a run of
// `kRun` consecutive packets of the new one came since its last packet. While the locked SSRC
// keeps arriving, packets of any other SSRC are dropped, however many come in a row: someone
// who can send from the caller's address cannot take the call's audio over while the caller
// talks. A caller's genuine restart (a re-INVITE, hold and resume, a provider that switches
// its media) costs the first `kQuiet` of the new stream.
//
// One thread (the call's media thread).
class SourceLatch {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRun = 3;
    static constexpr std::chrono::milliseconds kQuiet{120};

    enum class Verdict {
        Drop,
        Accept,
        Restart,  // accepted, and the first of a new SSRC: a timeline of its own
    };

    explicit SourceLatch(const sockaddr_storage& sdpEndpoint = {}) : sdp_(sdpEndpoint) {}

    // `now`: when the packet arrived.
    Verdict offer(const sockaddr_storage& from, uint32_t ssrc, uint16_t seq, Clock::time_point now);

    // The caller's SDP names another endpoint (a re-INVITE moved its media): learn afresh.
    void moveTo(const sockaddr_storage& sdpEndpoint);

    bool locked() const { return locked_; }
    // Where our RTP goes: the locked endpoint, else the SDP's.
    const sockaddr_storage& target() const { return locked_ ? source_ : sdp_; }

  private:
    // A run of packets that could become the locked stream.
    struct Run {
        sockaddr_storage from{};
        uint32_t ssrc = 0;
        uint16_t seq = 0;
        int length = 0;
    };
    // Extends the run with this packet or starts a new one; true once it is long enough.
    bool extend(const sockaddr_storage& from, uint32_t ssrc, uint16_t seq);
    void lock(const sockaddr_storage& from, uint32_t ssrc, Clock::time_point now);

    sockaddr_storage sdp_;
    bool locked_ = false;
    sockaddr_storage source_{};
    uint32_t ssrc_ = 0;
    Clock::time_point heard_{};  // the latest packet of the locked SSRC
    Run run_;
};

}  // namespace platform::telephony::sip
