#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/telephony/sip/LinesConfig.h"
#include "platform/telephony/sip/SourceAddress.h"

namespace platform::telephony::sip {

class TrustedPeers;

// A host a line's calls may come from, as its SIP URI names it.
struct PeerName {
    std::string host;
    // A name without a port in its URI is found through DNS SRV as well, under this service of
    // the line's transport ("_sips._tcp"), whose targets are where the provider's servers are;
    // empty: the name's own addresses only.
    std::string service;
};

// The SRV service of a transport (RFC 3263): _sip._udp, _sip._tcp or _sips._tcp.
std::string srvService(SipTransport transport);

// The registrar and outbound proxy of a registering line: the names to look up, in that order;
// an address written as such goes to `literals` instead.
std::vector<PeerName> peerNames(const LineConfig& line, std::vector<SourceAddress>& literals);

// The SRV targets named in a DNS answer (a reply to an SRV query), in answer order; "." (no
// such service) is left out.
std::vector<std::string> serviceTargets(const unsigned char* answer, int length);

// Looks the names up on a thread of its own (a lookup may take seconds) and hands what they
// resolve to, together, to `peers`. One lookup runs at a time: asked again while one runs,
// it does nothing. Any thread.
class PeerResolver {
  public:
    // The SRV targets of a query ("_sip._tcp.example.com"); by default the system's resolver.
    using ServiceLookup = std::function<std::vector<std::string>(const std::string& query)>;

    PeerResolver(std::vector<PeerName> names, std::shared_ptr<TrustedPeers> peers,
                 ServiceLookup lookUp = {});

    void resolve();

  private:
    std::vector<PeerName> names_;
    std::shared_ptr<TrustedPeers> peers_;
    ServiceLookup lookUp_;
    std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace platform::telephony::sip
