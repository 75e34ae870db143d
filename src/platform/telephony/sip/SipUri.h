#pragma once

#include <string>

namespace platform::telephony::sip {

// "sip:user@host:port;params" -> "host" ("[v6]" keeps its brackets).
std::string uriHost(const std::string& uri);

// The URI libre can send a request to: libre 1.1.0 sends none to a sips: URI, so
// "sips:host;p" becomes "sip:host;p;transport=tls" (TLS all the way to that host, which is what
// the line does); any other URI is kept.
std::string sendable(const std::string& uri);

// True when `host` is an IP address (v4, or v6 with or without brackets), not a name.
bool isAddress(const std::string& host);

}  // namespace platform::telephony::sip
