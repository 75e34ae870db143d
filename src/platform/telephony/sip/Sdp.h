#pragma once

#include <cstdint>
#include <optional>

#include "platform/telephony/sip/Libre.h"
#include "platform/telephony/sip/LinesConfig.h"
#include "platform/telephony/sip/SdesCrypto.h"

namespace platform::telephony::sip {

// How a call's media travels, as the two descriptions agree on it.
enum class MediaSecurity {
    Clear,
    Srtp,     // SDES-SRTP with the caller's key and ours
    Refused,  // the line's srtp mode and the caller's description do not meet
};

// The line's side of one call's offer/answer: audio with PCMU, PCMA and telephone-event/8000
// (events 0-15), 20 ms frames; with SRTP (unless `srtp` is off) as RTP/SAVP, or as RTP/AVP with
// a=crypto, whichever the caller offers. SIP loop only.
class SdpNegotiation {
  public:
    // Throws platform::Error when SRTP is on and the system has no random source for the key.
    SdpNegotiation(const struct sa& localAddress, SrtpMode srtp = SrtpMode::Off);
    ~SdpNegotiation();
    SdpNegotiation(const SdpNegotiation&) = delete;
    SdpNegotiation& operator=(const SdpNegotiation&) = delete;

    // Takes the caller's offer (or, after a late offer of ours, its answer). Returns 0 or an
    // errno code of the parser.
    int decode(struct mbuf* body, bool offer);
    // What the caller's description allows, once decoded. No codec: the call cannot go on.
    std::optional<uint8_t> codec() const;
    // Whether the caller's audio came only as RTP/SAVP, which a line with srtp off does not
    // take: why such an offer has no codec.
    bool offeredOnlySecureAudio() const { return onlySecureAudio_; }
    // The caller's telephone-event type at the clock rate of the codec (G.711: 8000 Hz), or -1.
    int telephoneEventType() const;
    // The direction the caller asks for: a caller who holds sends only, or nothing.
    bool callerSends() const;
    bool callerReceives() const;
    const struct sa* remote() const;  // the caller's RTP address and port

    // After decode: how the media goes under the line's srtp mode. For an offer of the caller's,
    // its first a=crypto the line can use (its key for what the caller sends) is kept for
    // callerCrypto(), and the answer from now on names ourKey() under the caller's tag. For an
    // answer to our offer, the caller's a=crypto must carry our offer's tag.
    MediaSecurity negotiate();
    const std::optional<SdesCrypto>& callerCrypto() const { return callerCrypto_; }
    // The key of what the line sends, new for each call (unless srtp is off: then all zero).
    const SrtpKey& ourKey() const { return ourKey_; }

    void setLocalPort(uint16_t port);
    // Our answer (after decode of an offer) or our offer; the caller frees it with mem_deref.
    struct mbuf* encode(bool offer);

  private:
    std::optional<SdesCrypto> usableCrypto() const;
    bool callerInsistsOnSrtp() const;

    SrtpMode srtp_;
    SrtpKey ourKey_{};
    bool callerOffered_ = true;  // the latest description decoded was an offer of the caller's
    bool onlySecureAudio_ = false;
    std::optional<SdesCrypto> callerCrypto_;
    struct sdp_session* session_ = nullptr;
    struct sdp_media* media_ = nullptr;
};

}  // namespace platform::telephony::sip
