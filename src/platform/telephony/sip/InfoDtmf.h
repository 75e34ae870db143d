#pragma once

#include <optional>
#include <string_view>

namespace platform::telephony::sip {

// The key a SIP INFO request carries, in the two bodies desk phones, ATAs and providers send:
// application/dtmf-relay ("Signal=5\r\nDuration=160\r\n") and application/dtmf ("5"). A key is
// written as itself (0-9, *, #, A-D in either case) or as its RFC 4733 event code (10 for *,
// 11 for #, 12 to 15 for A-D), as some devices do. Nothing when the body names no key or is not
// well formed: one Signal line, a Duration (if any) that is a number, every line name=value.
std::optional<char> dtmfRelayKey(std::string_view body);
std::optional<char> dtmfKey(std::string_view body);

}  // namespace platform::telephony::sip
