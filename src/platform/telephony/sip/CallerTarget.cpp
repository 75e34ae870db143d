#include "platform/telephony/sip/CallerTarget.h"

#include <cctype>
#include <cstring>

namespace platform::telephony::sip {

namespace {

// The characters of a URI's user part (RFC 3261, 25.1): anything else drops the user part
// rather than go into a header we write.
bool plainUser(const struct pl& user) {
    for (size_t i = 0; i < user.l; ++i) {
        const unsigned char c = static_cast<unsigned char>(user.p[i]);
        if (!std::isalnum(c) && !std::strchr("-_.!~*'()%&=+$,;?/", c)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> callerTarget(const struct sip_msg* request) {
    if (sip_msg_hdr_count(request, SIP_HDR_VIA) != 1 ||
        sip_msg_hdr(request, SIP_HDR_RECORD_ROUTE) != nullptr)
        return std::nullopt;
    const struct sip_hdr* contact = sip_msg_hdr(request, SIP_HDR_CONTACT);
    struct sip_addr addr;
    if (!contact || sip_addr_decode(&addr, &contact->val) != 0) return std::nullopt;
    if (!sa_isset(&request->src, SA_ALL)) return std::nullopt;

    char where[64];
    if (re_snprintf(where, sizeof where, "%J", &request->src) < 0) return std::nullopt;
    std::string uri = "sip:";
    if (pl_isset(&addr.uri.user) && plainUser(addr.uri.user))
        uri.append(addr.uri.user.p, addr.uri.user.l).append("@");
    uri.append(where).append(sip_transp_param(request->tp));
    return uri;
}

int aimDialog(struct sip_dialog* dialog, const std::string& uri) {
    // libre changes a dialog's target only from a message's Contact: a message of just that.
    const std::string text = "SIP/2.0 200 OK\r\nContact: <" + uri + ">\r\n\r\n";
    struct mbuf* mb = mbuf_alloc(text.size());
    if (!mb) return ENOMEM;
    int err = mbuf_write_str(mb, text.c_str());
    mb->pos = 0;
    struct sip_msg* msg = nullptr;
    if (!err) err = sip_msg_decode(&msg, mb);
    if (!err) err = sip_dialog_update(dialog, msg);
    mem_deref(msg);
    mem_deref(mb);
    return err;
}

}  // namespace platform::telephony::sip
