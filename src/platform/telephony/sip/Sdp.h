#pragma once

#include <cstdint>
#include <optional>

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

// The line's side of one call's offer/answer: audio with PCMU, PCMA and telephone-event/8000
// (events 0-15), 20 ms frames. SIP loop only.
class SdpNegotiation {
  public:
    explicit SdpNegotiation(const struct sa& localAddress);
    ~SdpNegotiation();
    SdpNegotiation(const SdpNegotiation&) = delete;
    SdpNegotiation& operator=(const SdpNegotiation&) = delete;

    // Takes the caller's offer (or, after a late offer of ours, its answer). Returns 0 or an
    // errno code of the parser.
    int decode(struct mbuf* body, bool offer);
    // What the caller's description allows, once decoded. No codec: the call cannot go on.
    std::optional<uint8_t> codec() const;
    // The caller's telephone-event type at the clock rate of the codec (G.711: 8000 Hz), or -1.
    int telephoneEventType() const;
    // The direction the caller asks for: a caller who holds sends only, or nothing.
    bool callerSends() const;
    bool callerReceives() const;
    const struct sa* remote() const;  // the caller's RTP address and port

    void setLocalPort(uint16_t port);
    // Our answer (after decode of an offer) or our offer; the caller frees it with mem_deref.
    struct mbuf* encode(bool offer);

  private:
    struct sdp_session* session_ = nullptr;
    struct sdp_media* media_ = nullptr;
};

}  // namespace platform::telephony::sip
