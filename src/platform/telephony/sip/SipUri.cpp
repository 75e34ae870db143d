/*
 * Takes SIP URIs apart and rewrites them as plain text, without a full parse, so a malformed one
 * gives some string back and not an error.
 */
#include "platform/telephony/sip/SipUri.h"

#include <strings.h>

#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

std::string uriHost(const std::string& uri) {
    std::string rest = uri.substr(uri.find(':') == std::string::npos ? 0 : uri.find(':') + 1);
    // The user part goes first, since a ';' or '?' in it would otherwise end the host early.
    if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
    rest = rest.substr(0, rest.find_first_of(";>?"));
    if (!rest.empty() && rest.front() == '[') return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

std::string sendable(const std::string& uri) {
    if (uri.size() < 5 || strncasecmp(uri.c_str(), "sips:", 5) != 0) return uri;
    std::string out = "sip:" + uri.substr(5);
    // The parameter must stand before any headers: "sips:a@h?X=1" gives
    // "sip:a@h;transport=tls?X=1".
    const size_t headers = out.find('?');
    std::string tail = headers == std::string::npos ? "" : out.substr(headers);
    out = out.substr(0, headers);
    if (out.find(";transport=") == std::string::npos) out += ";transport=tls";
    return out + tail;
}

bool isAddress(const std::string& host) {
    struct sa a;
    std::string h = host;
    if (h.size() > 2 && h.front() == '[') h = h.substr(1, h.size() - 2);
    return sa_set_str(&a, h.c_str(), 0) == 0;
}

}  // namespace platform::telephony::sip
