/*
 * Decides by source address whether an INVITE is refused: checkSource asks the shared peer set,
 * checkRate the per-source limiter, and an empty result lets it pass.
 */
#include "platform/telephony/sip/InviteGate.h"

#include <string>

namespace platform::telephony::sip {

void TrustedPeers::add(const SourceAddress& a) {
    std::lock_guard lock(mutex_);
    fixed_.insert(a);
}

void TrustedPeers::setResolved(const std::vector<SourceAddress>& found) {
    if (found.empty()) return;
    std::lock_guard lock(mutex_);
    // Replaces only the looked-up addresses; those given to add() stay in fixed_.
    resolved_ = {found.begin(), found.end()};
}

bool TrustedPeers::contains(const SourceAddress& a) const {
    std::lock_guard lock(mutex_);
    return fixed_.contains(a) || resolved_.contains(a);
}

std::optional<Rejection> InviteGate::checkSource(const struct sa& source) const {
    if (peersOnly_ && !peers_->contains(SourceAddress::of(source.u.sa)))
        return Rejection{403, "Forbidden", {}};
    return std::nullopt;
}

// Passing uses up one of the source's admissions, so ask once per INVITE.
std::optional<Rejection> InviteGate::checkRate(const struct sa& source, uint64_t nowMs) {
    if (!rate_.admit(SourceAddress::of(source.u.sa), nowMs))
        return Rejection{503, "Service Unavailable",
                         "Retry-After: " + std::to_string(kRetryAfterSeconds) + "\r\n"};
    return std::nullopt;
}

}  // namespace platform::telephony::sip
