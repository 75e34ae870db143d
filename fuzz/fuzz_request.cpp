// A SIP datagram as the line receives it: libre decodes it, then the line's request checks and,
// for an INVITE they pass, the caller-ID taken from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/telephony/sip/CallerId.h"
#include "platform/telephony/sip/Libre.h"
#include "platform/telephony/sip/MessageCaller.h"
#include "platform/telephony/sip/RequestCheck.h"

using namespace platform::telephony::sip;

namespace {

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
                if (const auto caller = messageCaller(msg)) {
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
