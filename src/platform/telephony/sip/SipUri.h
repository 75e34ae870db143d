#pragma once

#include <string>

namespace platform::telephony::sip {

// "sip:user@host:port;params" -> "host" ("[v6]" keeps its brackets).
std::string uriHost(const std::string& uri);

// True when `host` is an IP address (v4, or v6 with or without brackets), not a name.
bool isAddress(const std::string& host);

}  // namespace platform::telephony::sip
