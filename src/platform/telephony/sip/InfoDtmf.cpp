/*
 * Reads the pressed key out of a request body. The relay form is walked line by line, and its
 * Signal value goes through the same key parser that takes the whole trimmed body in the plain
 * form. A malformed line, a repeated Signal or a bad value ends the walk with no key.
 */
#include "platform/telephony/sip/InfoDtmf.h"

#include <strings.h>

#include <cctype>
#include <string>

#include "platform/telephony/sip/DigitDetector.h"

namespace platform::telephony::sip {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool isNumber(std::string_view s, size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool named(std::string_view name, const char* expected) {
    return name.size() == std::char_traits<char>::length(expected) &&
           strncasecmp(name.data(), expected, name.size()) == 0;
}

// One character is the key itself; two digits are an event code, so "5" is the key 5 while "11"
// goes to eventDigit as 11. The limit of two digits also keeps std::stoi in range.
std::optional<char> key(std::string_view value) {
    if (value.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' ||
            (c >= 'A' && c <= 'D'))
            return c;
        return std::nullopt;
    }
    if (!isNumber(value, 2)) return std::nullopt;
    return DigitDetector::eventDigit(std::stoi(std::string(value)));
}

}  // namespace

std::optional<char> dtmfRelayKey(std::string_view body) {
    std::optional<char> signal;
    bool sawSignal = false;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        const std::string_view line = trim(body.substr(0, end));
        // A last line without a line break empties the body, which ends the loop.
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        if (named(name, "Signal")) {
            if (sawSignal) return std::nullopt;
            sawSignal = true;
            signal = key(value);
            if (!signal) return std::nullopt;
        } else if (named(name, "Duration")) {
            // The duration is only checked, not passed on; lines with other names are skipped once
            // they have an '='.
            if (!isNumber(value, 9)) return std::nullopt;
        }
    }
    return signal;
}

std::optional<char> dtmfKey(std::string_view body) {
    return key(trim(body));
}

}  // namespace platform::telephony::sip
