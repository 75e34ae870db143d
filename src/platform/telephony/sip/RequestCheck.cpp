/*
 * Screens incoming SIP requests and answers those that fail. checkRequest tests the headers that
 * requests of any method share, and checkInvite adds what a new call needs without repeating those
 * tests. Both stop at the first fault and return it as a Rejection, or nothing when the request
 * passes. They send nothing themselves: reject turns a Rejection into the reply.
 */
#include "platform/telephony/sip/RequestCheck.h"

#include <strings.h>

#include <cctype>
#include <cstring>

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

// Quotes pair up outside the URI: an open display name swallows the rest of the header.
bool quotesBalanced(const struct pl& v) {
    bool quoted = false;
    for (size_t i = 0; i < v.l; ++i) {
        // A backslash inside quotes takes the next character with it, so the middle quote of
        // "a\"b" does not close the name.
        if (quoted && v.p[i] == '\\') {
            ++i;
        } else if (v.p[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && v.p[i] == '<') {
            break;
        }
    }
    return !quoted;
}

// Trailing white space is ignored, but the comparison is case-sensitive: "gmt" does not match
// "GMT".
bool endsWith(const struct pl& v, const char* suffix) {
    size_t n = v.l;
    while (n > 0 && std::isspace(static_cast<unsigned char>(v.p[n - 1]))) --n;
    const size_t k = std::strlen(suffix);
    return n >= k && std::memcmp(v.p + n - k, suffix, k) == 0;
}

bool acceptsSdp(const struct sip_msg* msg) {
    // Without an Accept header SIP assumes application/sdp.
    if (sip_msg_hdr_count(msg, SIP_HDR_ACCEPT) == 0) return true;
    bool ok = false;
    sip_msg_hdr_apply(
        msg, true, SIP_HDR_ACCEPT,
        [](const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
            const std::string v(hdr->val.p, hdr->val.l);
            // A search within the value, ignoring case, also finds a type that stands in a list or
            // carries parameters.
            for (const char* type : {"application/sdp", "application/*", "*/*"})
                if (strcasestr(v.c_str(), type)) *static_cast<bool*>(arg) = true;
            // False keeps the walk going, so SDP may be named in any of several Accept headers.
            return false;
        },
        &ok);
    return ok;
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
    // Counting comes first because the later checks dereference these headers without a null test,
    // and they rely on there being exactly one of each.
    for (const auto& r : kRequired) {
        const uint32_t n = sip_msg_hdr_count(msg, r.id);
        if (n == 0) return bad(r.missing);
        if (n > 1) return bad(r.doubled);
    }
    if (!pl_isset(&msg->callid)) return bad("Empty Call-ID");
    if (!pl_isset(&msg->from.uri.scheme) || !pl_isset(&msg->to.uri.scheme))
        return bad("Bad From or To Header");
    if (!quotesBalanced(sip_msg_hdr(msg, SIP_HDR_FROM)->val) ||
        !quotesBalanced(sip_msg_hdr(msg, SIP_HDR_TO)->val))
        return bad("Unbalanced Quotes");
    // HTTP dates are always in GMT (RFC 3261, 20.17).
    if (const struct sip_hdr* date = sip_msg_hdr(msg, SIP_HDR_DATE);
        date && !endsWith(date->val, "GMT"))
        return bad("Bad Date");
    // Method names are case-sensitive in SIP, so a CSeq of "invite" does not match INVITE.
    if (pl_cmp(&msg->cseq.met, &msg->met) != 0) return bad("CSeq Method Does Not Match");
    // The sequence number is below 2**31 (RFC 3261, 8.1.1.5); libre would wrap a larger one.
    const struct pl& cv = sip_msg_hdr(msg, SIP_HDR_CSEQ)->val;
    size_t i = 0;
    while (i < cv.l && std::isspace(static_cast<unsigned char>(cv.p[i]))) ++i;
    const size_t first = i;
    uint64_t number = 0;
    // Reading stops after 11 digits, which 64 bits hold easily. 2147483647 passes and 2147483648
    // is too large. A longer number padded with zeros fails too, because the character after the
    // eleventh digit is not white space.
    while (i < cv.l && std::isdigit(static_cast<unsigned char>(cv.p[i])) && i - first < 11)
        number = number * 10 + static_cast<uint64_t>(cv.p[i++] - '0');
    if (i == first || number > 0x7FFFFFFFu || i >= cv.l ||
        !std::isspace(static_cast<unsigned char>(cv.p[i])))
        return bad("Bad CSeq Number");

    const uint32_t lengths = sip_msg_hdr_count(msg, SIP_HDR_CONTENT_LENGTH);
    if (lengths > 1) return bad("Multiple Content-Length Headers");
    if (lengths == 1) {
        struct pl v = sip_msg_hdr(msg, SIP_HDR_CONTENT_LENGTH)->val;
        // Nine digits reach at most 999999999, which fits the 32 bits of pl_u32; ten might not. A
        // body longer than announced passes this check.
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
    // Header fields in a Request-URI belong to a URI one sends to, not one that arrives.
    if (pl_isset(&msg->uri.headers) || std::memchr(msg->ruri.p, '?', msg->ruri.l))
        return bad("Bad Request-URI");
    // Our answer has to carry SDP.
    if (!acceptsSdp(msg)) return Rejection{406, "Not Acceptable", "Accept: application/sdp\r\n"};

    // No extension is supported, so whatever Require names is sent back. Headers with "100rel" and
    // "timer" give "Unsupported: 100rel, timer".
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

    // An INVITE without a body passes with no Content-Type, while a body without one is refused
    // like a body of the wrong type.
    if (mbuf_get_left(msg->mb) > 0) {
        const struct sip_hdr* type = sip_msg_hdr(msg, SIP_HDR_CONTENT_TYPE);
        if (!type || msg_ctype_cmp(&msg->ctyp, "application", "sdp") == false)
            return Rejection{415, "Unsupported Media Type", "Accept: application/sdp\r\n"};
        // "identity" means no encoding, so it counts the same as an absent header.
        const struct sip_hdr* enc = sip_msg_hdr(msg, SIP_HDR_CONTENT_ENCODING);
        if (enc && pl_strcasecmp(&enc->val, "identity") != 0)
            return Rejection{415, "Unsupported Media Type", "Accept-Encoding: identity\r\n"};
    }
    return std::nullopt;
}

void reject(struct sip* sip, const struct sip_msg* msg, const Rejection& r) {
    // The extra headers run straight into Content-Length, hence their closing CRLF. They are
    // passed as an argument because they can echo the request's Require text, where a percent sign
    // must not act as a format.
    sip_replyf(sip, msg, r.code, r.reason.c_str(), "%sContent-Length: 0\r\n\r\n",
               r.headers.c_str());
}

}  // namespace platform::telephony::sip
