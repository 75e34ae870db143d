#include "platform/telephony/sip/Sdp.h"

#include <strings.h>

#include <string>
#include <string_view>

namespace platform::telephony::sip {

namespace {
constexpr uint32_t kRate = 8000;  // PCMU and PCMA
}  // namespace

SdpNegotiation::SdpNegotiation(const struct sa& localAddress) {
    sdp_session_alloc(&session_, &localAddress);
    if (!session_) return;
    sdp_media_add(&media_, session_, "audio", 0, "RTP/AVP");
    if (!media_) return;
    sdp_format_add(nullptr, media_, false, "0", "PCMU", 8000, 1, nullptr, nullptr, nullptr, false,
                   nullptr);
    sdp_format_add(nullptr, media_, false, "8", "PCMA", 8000, 1, nullptr, nullptr, nullptr, false,
                   nullptr);
    sdp_format_add(nullptr, media_, false, "101", telev_rtpfmt, 8000, 1, nullptr, nullptr, nullptr,
                   false, "0-15");
    sdp_media_set_lattr(media_, true, "ptime", "20");
}

SdpNegotiation::~SdpNegotiation() {
    mem_deref(media_);
    mem_deref(session_);
}

int SdpNegotiation::decode(struct mbuf* body, bool offer) {
    if (!session_ || !media_) return ENOMEM;
    // libre refuses a whole description over one rtpmap without a clock rate, which some
    // old clients send for media we would not use anyway: leave such lines out.
    const std::string_view text(reinterpret_cast<const char*>(mbuf_buf(body)), mbuf_get_left(body));
    std::string kept;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(pos, end - pos);
        if (!(line.starts_with("a=rtpmap:") && line.find('/') == std::string_view::npos))
            kept += line;
        pos = end;
    }
    struct mbuf* mb = mbuf_alloc(kept.size() + 1);
    if (!mb) return ENOMEM;
    mbuf_write_mem(mb, reinterpret_cast<const uint8_t*>(kept.data()), kept.size());
    mb->pos = 0;
    const int err = sdp_decode(session_, mb, offer);
    mem_deref(mb);
    return err;
}

std::optional<uint8_t> SdpNegotiation::codec() const {
    if (!media_ || sdp_media_rport(media_) == 0) return std::nullopt;
    // The caller's order of preference; static types 0 and 8 may come without a name.
    const struct list* remote = sdp_media_format_lst(media_, false);
    for (const struct le* le = remote ? remote->head : nullptr; le; le = le->next) {
        const auto* f = static_cast<const struct sdp_format*>(le->data);
        if (f->pt == 0 || f->pt == 8) return static_cast<uint8_t>(f->pt);
    }
    return std::nullopt;
}

int SdpNegotiation::telephoneEventType() const {
    const struct list* remote = media_ ? sdp_media_format_lst(media_, false) : nullptr;
    for (const struct le* le = remote ? remote->head : nullptr; le; le = le->next) {
        const auto* f = static_cast<const struct sdp_format*>(le->data);
        // An offer may list the events at several rates (48000, 16000, 8000): only those at
        // the audio's own rate belong to our stream.
        if (f->name && strcasecmp(f->name, telev_rtpfmt) == 0 && f->srate == kRate) return f->pt;
    }
    return -1;
}

// libre keeps the caller's direction as seen from our side: a caller's "sendonly" is our
// "recvonly".
bool SdpNegotiation::callerSends() const {
    return media_ && (sdp_media_rdir(media_) & SDP_RECVONLY);
}

bool SdpNegotiation::callerReceives() const {
    return media_ && (sdp_media_rdir(media_) & SDP_SENDONLY);
}

const struct sa* SdpNegotiation::remote() const {
    return media_ ? sdp_media_raddr(media_) : nullptr;
}

void SdpNegotiation::setLocalPort(uint16_t port) {
    if (media_) sdp_media_set_lport(media_, port);
}

struct mbuf* SdpNegotiation::encode(bool offer) {
    struct mbuf* mb = nullptr;
    if (session_ && sdp_encode(&mb, session_, offer) != 0)
        mb = static_cast<struct mbuf*>(mem_deref(mb));
    return mb;
}

}  // namespace platform::telephony::sip
