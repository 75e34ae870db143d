#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/telephony/sip/SourceAddress.h"

namespace platform::telephony::sip {

class TrustedPeers;

// A host a line's calls may come from, as its SIP URI names it.
struct PeerName {
    std::string host;
    // A name without a port in its URI is found through DNS SRV (_sip._udp), whose targets are
    // where the provider's servers are; the name's own addresses count as well.
    bool lookUpService = false;
};

// The SRV targets named in a DNS answer (a reply to an SRV query), in answer order; "." (no
// such service) is left out.
std::vector<std::string> serviceTargets(const unsigned char* answer, int length);

// Looks the names up on a thread of its own (a lookup may take seconds) and hands what they
// resolve to, together, to `peers`. One lookup runs at a time: asked again while one runs,
// it does nothing. Any thread.
class PeerResolver {
  public:
    PeerResolver(std::vector<PeerName> names, std::shared_ptr<TrustedPeers> peers)
        : names_(std::move(names)), peers_(std::move(peers)) {}

    void resolve();

  private:
    std::vector<PeerName> names_;
    std::shared_ptr<TrustedPeers> peers_;
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform::telephony::sip
