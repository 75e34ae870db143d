#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::telephony::sip {

struct CallerIdentity {
    std::string name;    // UTF-8, may be empty when only the number is known
    std::string number;  // the URI's user part (or a tel: number)
    bool operator==(const CallerIdentity&) const = default;
};

// The longest name or number kept, in bytes; longer ones are cut on a UTF-8 boundary.
constexpr size_t kMaxCallerIdBytes = 256;

// The identity in one header value, a name with its URI in angle brackets or a bare URI (From,
// P-Asserted-Identity): the display name with quotes and escapes undone, the user part with
// %-escapes undone. None for an anonymous identity or a value that names nobody.
std::optional<CallerIdentity> parseIdentity(std::string_view headerValue);

// The caller: the first usable P-Asserted-Identity value (a comma-separated list), else From.
std::optional<CallerIdentity> callerIdentity(std::optional<std::string_view> assertedIdentity,
                                             std::optional<std::string_view> from);

// Cuts `s` to at most `max` bytes without splitting a UTF-8 sequence.
std::string cutUtf8(std::string s, size_t max);

}  // namespace platform::telephony::sip
