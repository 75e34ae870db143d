#include "platform/telephony/sip/RequestCheck.h"

#include <cctype>

namespace platform::telephony::sip {

namespace {

std::optional<Rejection> bad(const char* why) {
    return Rejection{400, why, {}};
}

bool isDigits(const struct pl& p) {
    if (!p.p || p.l == 0) return false;
    for (size_t i = 0; i < p.l; ++i)
        if (!std::isdigit(static_cast<unsigned char>(p.p[i]))) return false;
    return true;
}

}  // namespace

std::optional<Rejection> checkRequest(const struct sip_msg* msg) {
    if (!msg->req || pl_strcmp(&msg->met, "ACK") == 0) return std::nullopt;

    struct Required {
        enum sip_hdrid id;
        const char* missing;
        const char* doubled;
    };
    static constexpr Required kRequired[] = {
        {SIP_HDR_CALL_ID, "Missing Call-ID Header", "Multiple Call-ID Headers"},
        {SIP_HDR_FROM, "Missing From Header", "Multiple From Headers"},
        {SIP_HDR_TO, "Missing To Header", "Multiple To Headers"},
        {SIP_HDR_CSEQ, "Missing CSeq Header", "Multiple CSeq Headers"},
    };
    for (const auto& r : kRequired) {
        const uint32_t n = sip_msg_hdr_count(msg, r.id);
        if (n == 0) return bad(r.missing);
        if (n > 1) return bad(r.doubled);
    }
    if (!pl_isset(&msg->callid)) return bad("Empty Call-ID");
    if (!pl_isset(&msg->from.uri.scheme) || !pl_isset(&msg->to.uri.scheme))
        return bad("Bad From or To Header");
    if (pl_cmp(&msg->cseq.met, &msg->met) != 0) return bad("CSeq Method Does Not Match");
    // The sequence number is below 2**31 (RFC 3261, 8.1.1.5); libre would wrap a larger one.
    const struct pl& cv = sip_msg_hdr(msg, SIP_HDR_CSEQ)->val;
    size_t i = 0;
    while (i < cv.l && (cv.p[i] == ' ' || cv.p[i] == '\t')) ++i;
    const size_t first = i;
    uint64_t number = 0;
    while (i < cv.l && std::isdigit(static_cast<unsigned char>(cv.p[i])) && i - first < 11)
        number = number * 10 + static_cast<uint64_t>(cv.p[i++] - '0');
    if (i == first || number > 0x7FFFFFFFu || i >= cv.l || (cv.p[i] != ' ' && cv.p[i] != '\t'))
        return bad("Bad CSeq Number");

    const uint32_t lengths = sip_msg_hdr_count(msg, SIP_HDR_CONTENT_LENGTH);
    if (lengths > 1) return bad("Multiple Content-Length Headers");
    if (lengths == 1) {
        struct pl v = sip_msg_hdr(msg, SIP_HDR_CONTENT_LENGTH)->val;
        if (!isDigits(v) || v.l > 9) return bad("Bad Content-Length");
        // Over UDP a body shorter than announced was cut in transit.
        if (pl_u32(&v) > mbuf_get_left(msg->mb)) return bad("Content-Length Larger Than Body");
    }
    return std::nullopt;
}

std::optional<Rejection> checkInvite(const struct sip_msg* msg) {
    if (pl_strcasecmp(&msg->uri.scheme, "sip") != 0 &&
        pl_strcasecmp(&msg->uri.scheme, "sips") != 0 && pl_strcasecmp(&msg->uri.scheme, "tel") != 0)
        return Rejection{416, "Unsupported URI Scheme", {}};

    std::string unsupported;
    sip_msg_hdr_apply(
        msg, true, SIP_HDR_REQUIRE,
        [](const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
            auto& out = *static_cast<std::string*>(arg);
            if (!out.empty()) out += ", ";
            out.append(hdr->val.p, hdr->val.l);
            return false;
        },
        &unsupported);
    if (!unsupported.empty())
        return Rejection{420, "Bad Extension", "Unsupported: " + unsupported + "\r\n"};

    if (mbuf_get_left(msg->mb) > 0) {
        const struct sip_hdr* type = sip_msg_hdr(msg, SIP_HDR_CONTENT_TYPE);
        if (!type || msg_ctype_cmp(&msg->ctyp, "application", "sdp") == false)
            return Rejection{415, "Unsupported Media Type", "Accept: application/sdp\r\n"};
        const struct sip_hdr* enc = sip_msg_hdr(msg, SIP_HDR_CONTENT_ENCODING);
        if (enc && pl_strcasecmp(&enc->val, "identity") != 0)
            return Rejection{415, "Unsupported Media Type", "Accept-Encoding: identity\r\n"};
    }
    return std::nullopt;
}

void reject(struct sip* sip, const struct sip_msg* msg, const Rejection& r) {
    sip_treplyf(nullptr, nullptr, sip, msg, false, r.code, r.reason.c_str(),
                "%sContent-Length: 0\r\n\r\n", r.headers.c_str());
}

}  // namespace platform::telephony::sip
