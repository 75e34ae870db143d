#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/telephony/sip/InviteRate.h"
#include "platform/telephony/sip/RequestCheck.h"
#include "platform/telephony/sip/SourceAddress.h"

struct sa;

namespace platform::telephony::sip {

// The addresses a provider line takes calls from: its registrar's and its outbound proxy's.
// Any thread: name lookups fill it from a thread of their own while the SIP loop reads it.
class TrustedPeers {
  public:
    // Trusted for as long as the line runs (an address written in lines.ini, the address the
    // registrar answers from).
    void add(const SourceAddress& a);
    // The addresses the names resolve to now, in place of the last lookup's. An empty result
    // (the name server is down) keeps the last ones.
    void setResolved(const std::vector<SourceAddress>& found);
    bool contains(const SourceAddress& a) const;

  private:
    mutable std::mutex mutex_;
    std::unordered_set<SourceAddress, SourceAddressHash> fixed_;
    std::unordered_set<SourceAddress, SourceAddressHash> resolved_;
};

// Which new INVITEs may go on to become calls. A line that takes calls only from its peers
// refuses others with 403, before anything else is looked at; an INVITE that would otherwise
// become a call is refused with 503 and Retry-After when its source is beyond InviteRate's
// limit. Both are cheap enough to answer a flood with.
//
// SIP loop only (the peers it holds are thread-safe).
class InviteGate {
  public:
    static constexpr int kRetryAfterSeconds = 1;

    explicit InviteGate(bool peersOnly = false)
        : peersOnly_(peersOnly), peers_(std::make_shared<TrustedPeers>()) {}

    // 403 for a source that may not call the line at all.
    std::optional<Rejection> checkSource(const struct sa& source) const;
    // 503 for a source that has started kPerSecond calls within the last second.
    std::optional<Rejection> checkRate(const struct sa& source, uint64_t nowMs);

    const std::shared_ptr<TrustedPeers>& peers() const { return peers_; }

  private:
    bool peersOnly_;
    std::shared_ptr<TrustedPeers> peers_;
    InviteRate rate_;
};

}  // namespace platform::telephony::sip
