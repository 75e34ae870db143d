#include "platform/telephony/sip/Sdp.h"

#include <string.h>
#include <strings.h>

#include <string>
#include <string_view>

namespace platform::telephony::sip {

namespace {
constexpr uint32_t kRate = 8000;  // PCMU and PCMA
}  // namespace

SdpNegotiation::SdpNegotiation(const struct sa& localAddress, SrtpMode srtp) : srtp_(srtp) {
    if (srtp != SrtpMode::Off) ourKey_ = newSrtpKey();
    sdp_session_alloc(&session_, &localAddress);
    if (!session_) return;
    // An offer of ours asks for what the mode asks for; an answer takes the caller's profile.
    const bool savp = srtp == SrtpMode::Require;
    sdp_media_add(&media_, session_, "audio", 0, savp ? sdp_proto_rtpsavp : sdp_proto_rtpavp);
    if (!media_) return;
    if (srtp != SrtpMode::Off)
        sdp_media_set_alt_protos(media_, 2, sdp_proto_rtpavp, sdp_proto_rtpsavp);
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
    callerOffered_ = offer;
    // libre refuses a whole description over one rtpmap without a clock rate, which some
    // old clients send for media we would not use anyway: leave such lines out.
    const std::string_view text(reinterpret_cast<const char*>(mbuf_buf(body)), mbuf_get_left(body));
    std::string kept;
    bool secureAudio = false, plainAudio = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(pos, end - pos);
        if (line.starts_with("m=audio ")) {
            // "m=audio <port> <profile> <formats>"
            const size_t profile = line.find(' ', 8);
            const bool secure = profile != std::string_view::npos &&
                                line.substr(profile + 1).starts_with("RTP/SAVP ");
            (secure ? secureAudio : plainAudio) = true;
        }
        if (!(line.starts_with("a=rtpmap:") && line.find('/') == std::string_view::npos))
            kept += line;
        pos = end;
    }
    onlySecureAudio_ = secureAudio && !plainAudio;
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

namespace {
bool firstUsable(const char*, const char* value, void* arg) {
    auto* found = static_cast<std::optional<SdesCrypto>*>(arg);
    *found = readCrypto(value ? value : "");
    return found->has_value();
}
}  // namespace

std::optional<SdesCrypto> SdpNegotiation::usableCrypto() const {
    std::optional<SdesCrypto> found;
    if (media_) sdp_media_rattr_apply(media_, "crypto", &firstUsable, &found);
    return found;
}

bool SdpNegotiation::callerInsistsOnSrtp() const {
    const char* proto = media_ ? sdp_media_proto(media_) : nullptr;
    return proto && strcmp(proto, sdp_proto_rtpsavp) == 0;
}

MediaSecurity SdpNegotiation::negotiate() {
    if (!media_) return MediaSecurity::Refused;
    const auto crypto = usableCrypto();
    if (!callerOffered_) {
        // The caller's answer to our offer: our tag back, with the caller's key.
        const bool accepted = crypto && crypto->tag == 1;
        callerCrypto_ = accepted ? crypto : std::nullopt;
        if (accepted) return MediaSecurity::Srtp;
        return srtp_ == SrtpMode::Require ? MediaSecurity::Refused : MediaSecurity::Clear;
    }
    callerCrypto_.reset();
    sdp_media_del_lattr(media_, "crypto");
    if (srtp_ == SrtpMode::Off || !crypto) {
        // A plain RTP/AVP offer goes on in the clear unless the line insists; an RTP/SAVP one
        // without a key the line can use cannot go on at all.
        const bool clear = srtp_ != SrtpMode::Require && !callerInsistsOnSrtp();
        return clear ? MediaSecurity::Clear : MediaSecurity::Refused;
    }
    callerCrypto_ = crypto;
    sdp_media_set_lattr(media_, true, "crypto", "%s", writeCrypto(crypto->tag, ourKey_).c_str());
    return MediaSecurity::Srtp;
}

void SdpNegotiation::setLocalPort(uint16_t port) {
    if (media_) sdp_media_set_lport(media_, port);
}

struct mbuf* SdpNegotiation::encode(bool offer) {
    // Our offer proposes one key, under tag 1.
    if (offer && media_ && srtp_ != SrtpMode::Off)
        sdp_media_set_lattr(media_, true, "crypto", "%s", writeCrypto(1, ourKey_).c_str());
    struct mbuf* mb = nullptr;
    if (session_ && sdp_encode(&mb, session_, offer) != 0)
        mb = static_cast<struct mbuf*>(mem_deref(mb));
    return mb;
}

}  // namespace platform::telephony::sip
