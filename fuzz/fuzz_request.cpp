// A SIP datagram as the line receives it: libre decodes it, then the line's request checks and,
// for an INVITE they pass, the caller-ID taken from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/telephony/sip/CallerId.h"
#include "platform/telephony/sip/Libre.h"
#include "platform/telephony/sip/RequestCheck.h"

using namespace platform::telephony::sip;

namespace {

std::optional<std::string_view> headerValue(const struct sip_msg* msg, enum sip_hdrid id) {
    const struct sip_hdr* h = sip_msg_hdr(msg, id);
    if (!h) return std::nullopt;
    return std::string_view(h->val.p, h->val.l);
}

std::optional<std::string> assertedIdentity(const struct sip_msg* msg) {
    std::string all;
    sip_msg_hdr_apply(
        msg, true, SIP_HDR_P_ASSERTED_IDENTITY,
        [](const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
            auto& out = *static_cast<std::string*>(arg);
            if (!out.empty()) out += ',';
            out.append(hdr->val.p, hdr->val.l);
            return false;
        },
        &all);
    if (all.empty()) return std::nullopt;
    return all;
}

void checkRejection(const std::optional<Rejection>& r) {
    if (!r) return;
    FUZZ_CHECK(r->code >= 400 && r->code < 700);
    FUZZ_CHECK(!r->reason.empty());
    FUZZ_CHECK(r->headers.empty() || r->headers.ends_with("\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct mbuf* mb = mbuf_alloc(size + 1);
    if (!mb) return 0;
    mbuf_write_mem(mb, data, size);
    mb->pos = 0;
    struct sip_msg* msg = nullptr;
    if (sip_msg_decode(&msg, mb) == 0 && msg->req) {
        std::optional<Rejection> r = checkRequest(msg);
        checkRejection(r);
        if (!r && pl_strcmp(&msg->met, "INVITE") == 0) {
            r = checkInvite(msg);
            checkRejection(r);
            if (!r) {
                const auto asserted = assertedIdentity(msg);
                const auto caller = callerIdentity(
                    asserted ? std::optional<std::string_view>(*asserted) : std::nullopt,
                    headerValue(msg, SIP_HDR_FROM));
                if (caller) {
                    FUZZ_CHECK(caller->name.size() <= kMaxCallerIdBytes);
                    FUZZ_CHECK(caller->number.size() <= kMaxCallerIdBytes);
                }
            }
        }
    }
    mem_deref(msg);
    mem_deref(mb);
    return 0;
}
