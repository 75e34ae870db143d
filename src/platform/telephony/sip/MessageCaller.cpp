/*
 * Gathers the headers that can name a request's caller and leaves the choice between them to
 * callerIdentity.
 */
#include "platform/telephony/sip/MessageCaller.h"

#include <string>
#include <string_view>

namespace platform::telephony::sip {

namespace {

// The view points into the message's own buffer, so it must not outlive msg.
std::optional<std::string_view> headerValue(const struct sip_msg* msg, enum sip_hdrid id) {
    const struct sip_hdr* h = sip_msg_hdr(msg, id);
    if (!h) return std::nullopt;
    return std::string_view(h->val.p, h->val.l);
}

// All P-Asserted-Identity headers as one comma-separated value.
std::optional<std::string> assertedIdentity(const struct sip_msg* msg) {
    std::string all;
    sip_msg_hdr_apply(
        msg, true, SIP_HDR_P_ASSERTED_IDENTITY,
        [](const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
            auto& out = *static_cast<std::string*>(arg);
            // Two headers holding A and B become "A,B", the same form as one header listing both.
            if (!out.empty()) out += ',';
            out.append(hdr->val.p, hdr->val.l);
            return false;
        },
        &all);
    if (all.empty()) return std::nullopt;
    return all;
}

}  // namespace

std::optional<CallerIdentity> messageCaller(const struct sip_msg* msg) {
    // Held in a local because the view passed below points into this string during the call.
    const auto asserted = assertedIdentity(msg);
    return callerIdentity(asserted ? std::optional<std::string_view>(*asserted) : std::nullopt,
                          headerValue(msg, SIP_HDR_FROM));
}

}  // namespace platform::telephony::sip
