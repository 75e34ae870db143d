#include "platform/telephony/sip/SourceLatch.h"

#include <netinet/in.h>

#include <cstring>

namespace platform::telephony::sip {

bool sameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

SourceLatch::Verdict SourceLatch::offer(const sockaddr_storage& from, uint32_t ssrc, uint16_t seq,
                                        Clock::time_point now) {
    if (!locked_) {
        if (sameEndpoint(from, sdp_) || extend(from, ssrc, seq)) {
            lock(from, ssrc, now);
            return Verdict::Accept;
        }
        return Verdict::Drop;
    }
    if (!sameEndpoint(from, source_)) {
        // The endpoint the caller signalled outranks one learned while it was silent.
        if (!sameEndpoint(from, sdp_)) return Verdict::Drop;
        lock(from, ssrc, now);
        return Verdict::Restart;
    }
    if (ssrc == ssrc_) {
        run_ = {};  // the stream goes on: a run of another SSRC must start again
        heard_ = now;
        return Verdict::Accept;
    }
    // The run counts while the locked SSRC is still fresh, so that a restart is followed as
    // soon as the old stream has been quiet for long enough.
    if (!extend(from, ssrc, seq) || now - heard_ < kQuiet) return Verdict::Drop;
    lock(from, ssrc, now);
    return Verdict::Restart;
}

bool SourceLatch::extend(const sockaddr_storage& from, uint32_t ssrc, uint16_t seq) {
    if (run_.length > 0 && sameEndpoint(from, run_.from) && ssrc == run_.ssrc &&
        seq == static_cast<uint16_t>(run_.seq + 1))
        ++run_.length;
    else
        run_ = {from, ssrc, seq, 1};
    run_.seq = seq;
    return run_.length >= kRun;
}

void SourceLatch::lock(const sockaddr_storage& from, uint32_t ssrc, Clock::time_point now) {
    locked_ = true;
    source_ = from;
    ssrc_ = ssrc;
    heard_ = now;
    run_ = {};
}

void SourceLatch::moveTo(const sockaddr_storage& sdpEndpoint) {
    if (sameEndpoint(sdpEndpoint, sdp_)) return;
    sdp_ = sdpEndpoint;
    locked_ = false;
    run_ = {};
}

}  // namespace platform::telephony::sip
