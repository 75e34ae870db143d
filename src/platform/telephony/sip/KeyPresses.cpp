/*
 * Matches each report against unpaired ones from the other channel; a match uses up the waiting
 * report, so it cancels one press only.
 */
#include "platform/telephony/sip/KeyPresses.h"

#include <algorithm>

namespace platform::telephony::sip {

bool KeyPresses::report(Channel from, char key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    while (!unpaired_.empty() && now - unpaired_.front().at >= kSamePress) unpaired_.pop_front();
    const auto same = std::find_if(unpaired_.begin(), unpaired_.end(),
                                   [&](const Report& r) { return r.from != from && r.key == key; });
    if (same != unpaired_.end()) {
        unpaired_.erase(same);
        return false;
    }
    // When full, the oldest report goes, and its late twin would count as new.
    if (unpaired_.size() == kMaxUnpaired) unpaired_.pop_front();
    unpaired_.push_back({from, key, now});
    return true;
}

}  // namespace platform::telephony::sip
