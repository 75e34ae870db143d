/*
 * Turns raw SIP identity header values into a caller's name and number. callerIdentity takes the
 * asserted values one by one through splitValues and parseIdentity, and turns to From only when no
 * non-blank value was asserted. parseIdentity separates the display name from the URI, has
 * splitUri pick out user and host, and percent-decodes the user last. The helpers work on views of
 * the header text and keep no state; strings are copied only for what is decoded or returned.
 */
#include "platform/telephony/sip/CallerId.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform::telephony::sip {

namespace {

bool isLws(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isLws(s.front())) s.remove_prefix(1);
    while (!s.empty() && isLws(s.back())) s.remove_suffix(1);
    return s;
}

bool iequals(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts matter since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A % without two hex digits after it stays as it is: "%41b" gives "Ab", while "5%" and
        // "%zz" come out unchanged.
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Folded header lines and runs of white space read as one space.
std::string collapseLws(std::string_view s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (isLws(c)) {
            space = true;
            continue;
        }
        // The space is written only when another character follows, so leading and trailing white
        // space vanish: "  Ann \r\n Lee " becomes "Ann Lee".
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Views into the header value, valid only as long as that text lives.
struct Uri {
    std::string_view scheme, user, host;
};

// The user and host of a sip:, sips: or tel: URI (without its enclosing brackets).
std::optional<Uri> splitUri(std::string_view uri) {
    uri = trim(uri);
    Uri u;
    const size_t colon = uri.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    u.scheme = uri.substr(0, colon);
    std::string_view rest = uri.substr(colon + 1);
    if (iequals(u.scheme, "tel")) {
        // A tel: URI has no host: "tel:+15550100;ext=5" gives the user "+15550100" and leaves host
        // empty.
        u.user = rest.substr(0, rest.find_first_of(";?"));
        return u;
    }
    // Another scheme is no error but yields an empty user and host, so parseIdentity can still use
    // a display name that came with it.
    if (!iequals(u.scheme, "sip") && !iequals(u.scheme, "sips")) return u;
    // The URI's headers go first, so an @ inside them is not taken for the one that ends the user
    // part.
    rest = rest.substr(0, rest.find('?'));
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        u.user = rest.substr(0, at);
        // A user part may carry a password (user:password) or user parameters (;...).
        u.user = u.user.substr(0, u.user.find_first_of(":;"));
        rest = rest.substr(at + 1);
    }
    u.host = rest.substr(0, rest.find_first_of(";:"));
    return u;
}

// Splits a header value at top-level commas (not inside quotes or angle brackets).
std::vector<std::string_view> splitValues(std::string_view v) {
    std::vector<std::string_view> parts;
    bool quoted = false, escaped = false;
    int angle = 0;
    size_t start = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (escaped) {
            escaped = false;
        } else if (quoted) {
            if (c == '\\') escaped = true;
            if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>') {
            // Clamped at zero so that a stray > cannot push the depth below it, where later commas
            // would no longer split.
            angle = std::max(0, angle - 1);
        } else if (c == ',' && angle == 0) {
            parts.push_back(v.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last part is added even when empty, so the result has at least one element;
    // callerIdentity skips blank ones.
    parts.push_back(v.substr(start));
    return parts;
}

}  // namespace

std::string cutUtf8(std::string s, size_t max) {
    if (s.size() <= max) return s;
    // s[max] is the first byte cut off, and it exists because s is longer than max. For "aé" (3
    // bytes) and max 2 it is a continuation byte, so end steps back to 1 and "a" remains.
    size_t end = max;
    // Step back over continuation bytes to the start of the sequence that does not fit.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

std::optional<CallerIdentity> parseIdentity(std::string_view value) {
    value = trim(value);
    std::string name;
    std::string_view uri;
    bool hasName = false;

    if (!value.empty() && value.front() == '"') {
        size_t i = 1;
        bool closed = false;
        for (; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                // The character after a backslash is taken literally, so an escaped quote does not
                // close the name.
                name += value[++i];
            } else if (value[i] == '"') {
                closed = true;
                break;
            } else {
                name += value[i];
            }
        }
        if (!closed) return std::nullopt;
        hasName = true;
        std::string_view rest = value.substr(i + 1);
        // The brackets are sought only after the closing quote, since a quoted name may itself
        // contain < or >.
        const size_t lt = rest.find('<'), gt = rest.find('>', lt);
        if (lt == std::string_view::npos || gt == std::string_view::npos) return std::nullopt;
        uri = rest.substr(lt + 1, gt - lt - 1);
    } else if (const size_t lt = value.find('<'); lt != std::string_view::npos) {
        const size_t gt = value.find('>', lt);
        if (gt == std::string_view::npos) return std::nullopt;
        name = collapseLws(value.substr(0, lt));
        hasName = !name.empty();
        uri = value.substr(lt + 1, gt - lt - 1);
    } else {
        // A bare URI: what follows the first ';' are header parameters (the tag).
        uri = value.substr(0, value.find(';'));
    }

    const auto parts = splitUri(uri);
    if (!parts) return std::nullopt;
    // Decoding waits until the URI is split, so an encoded delimiter such as %40 stays part of the
    // user.
    const std::string user = percentDecode(parts->user);
    if (iequals(user, "anonymous") || iequals(parts->host, "anonymous.invalid"))
        return std::nullopt;
    if (hasName && iequals(trim(name), "anonymous")) return std::nullopt;
    // A display name alone is enough to identify a caller; without one the user part must be
    // there.
    if (user.empty() && !hasName) return std::nullopt;

    return CallerIdentity{
        cutUtf8(hasName ? std::string(trim(name)) : std::string(), kMaxCallerIdBytes),
        cutUtf8(user, kMaxCallerIdBytes)};
}

std::optional<CallerIdentity> callerIdentity(std::optional<std::string_view> assertedIdentity,
                                             std::optional<std::string_view> from) {
    if (assertedIdentity) {
        // Several values may be asserted (a sip: and a tel: URI); the first that names the
        // caller wins. An asserted anonymous identity means the caller withheld it.
        bool anonymous = false;
        for (auto v : splitValues(*assertedIdentity)) {
            if (trim(v).empty()) continue;
            if (auto id = parseIdentity(v)) return id;
            anonymous = true;
        }
        if (anonymous) return std::nullopt;
    }
    if (from) return parseIdentity(*from);
    return std::nullopt;
}

}  // namespace platform::telephony::sip
