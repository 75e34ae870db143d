// A session description from the caller: as an offer in an INVITE, and as the answer to an offer
// of ours, under each srtp mode of a line; then what the line reads from it (with its a=crypto
// lines) and its own description in return.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "platform/telephony/sip/Libre.h"
#include "platform/telephony/sip/Sdp.h"

using platform::telephony::sip::MediaSecurity;
using platform::telephony::sip::SdpNegotiation;
using platform::telephony::sip::SrtpMode;

namespace {

struct mbuf* bodyOf(const uint8_t* data, size_t size) {
    struct mbuf* mb = mbuf_alloc(size + 1);
    if (!mb) return nullptr;
    mbuf_write_mem(mb, data, size);
    mb->pos = 0;
    return mb;
}

// What the line reads from a decoded description, and its own in return (`offer`: a new offer
// rather than an answer).
void readAndAnswer(SdpNegotiation& n, bool offer) {
    if (const auto codec = n.codec()) FUZZ_CHECK(*codec == 0 || *codec == 8);
    const int events = n.telephoneEventType();
    FUZZ_CHECK(events >= -1 && events <= 127);
    const MediaSecurity security = n.negotiate();
    FUZZ_CHECK(security != MediaSecurity::Srtp || n.callerCrypto());
    (void)n.remote();
    n.setLocalPort(40000);
    mem_deref(n.encode(offer));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct sa local;
    sa_set_str(&local, "127.0.0.1", 0);
    for (const SrtpMode mode : {SrtpMode::Off, SrtpMode::Offer, SrtpMode::Require})
        for (const bool offer : {true, false}) {
            SdpNegotiation n(local, mode);
            if (!offer) mem_deref(n.encode(true));  // an answer follows an offer of ours
            struct mbuf* body = bodyOf(data, size);
            if (!body) return 0;
            if (n.decode(body, offer) == 0) readAndAnswer(n, !offer);
            mem_deref(body);
        }
    return 0;
}
