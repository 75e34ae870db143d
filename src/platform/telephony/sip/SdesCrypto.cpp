/*
 * Turns the text of an a=crypto value into a tag and a 30-byte key and back, and draws new keys
 * from the kernel. Reading cuts the value at its spaces into tag, suite, key parameters and
 * session parameters, and checks each piece in turn; the first one that fails ends the parse with
 * nothing, so a caller never sees a half-filled result. Reading and writing share one base64
 * alphabet, in which a character's position is its six-bit value. The functions keep no state
 * between calls.
 */
#include "platform/telephony/sip/SdesCrypto.h"

#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <tuple>

#include "platform/Error.h"

namespace platform::telephony::sip {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 30 bytes are ten groups of three, 40 base64 characters: no padding.
static_assert(std::tuple_size_v<SrtpKey> % 3 == 0);
constexpr size_t kKeyChars = std::tuple_size_v<SrtpKey> / 3 * 4;

// The upper bound matters as much as the lower one: it keeps a number short enough for whatever
// the caller converts it to.
bool allDigits(std::string_view s, size_t min, size_t max) {
    if (s.size() < min || s.size() > max) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Each group of four characters gathers 24 bits, first character highest, and gives three bytes:
// "AQID" has the values 0, 16, 8 and 3, so v is 0x010203 and the bytes are 1, 2, 3. The length
// check up front keeps `out` within the key; a '=' is not in the alphabet and is refused.
std::optional<SrtpKey> decodeKey(std::string_view text) {
    if (text.size() != kKeyChars) return std::nullopt;
    SrtpKey key{};
    size_t out = 0;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        for (size_t j = 0; j < 4; ++j) {
            const size_t d = kAlphabet.find(text[i + j]);
            if (d == std::string_view::npos) return std::nullopt;
            v = v << 6 | static_cast<uint32_t>(d);
        }
        for (size_t b = 0; b < 3; ++b) key[out++] = static_cast<uint8_t>(v >> (16 - 8 * b));
    }
    return key;
}

// "2^31" or "1048576": how many packets the key may protect. The line's calls end long before.
bool isLifetime(std::string_view s) {
    if (s.starts_with("2^")) return allDigits(s.substr(2), 1, 2);
    return allDigits(s, 1, 20);
}

bool isTakenSessionParameter(std::string_view p) {
    if (p == "UNENCRYPTED_SRTCP") return true;
    return p.starts_with("WSH=") && allDigits(p.substr(4), 1, 9);
}

}  // namespace

std::optional<SdesCrypto> readCrypto(std::string_view value) {
    // tag SP suite SP key-params *(SP session-param)
    const size_t sp1 = value.find(' ');
    if (sp1 == std::string_view::npos) return std::nullopt;
    const std::string_view tag = value.substr(0, sp1);
    const size_t sp2 = value.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) return std::nullopt;
    const std::string_view suite = value.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view rest = value.substr(sp2 + 1);
    while (rest.ends_with('\r') || rest.ends_with('\n')) rest.remove_suffix(1);
    const size_t sp3 = rest.find(' ');
    const std::string_view params = rest.substr(0, sp3);
    std::string_view session = sp3 == std::string_view::npos ? "" : rest.substr(sp3 + 1);

    SdesCrypto crypto;
    if (!allDigits(tag, 1, 9)) return std::nullopt;
    // Cannot fail or overflow: the tag is one to nine digits by now, at most 999999999.
    std::from_chars(tag.data(), tag.data() + tag.size(), crypto.tag);
    if (suite != kSrtpSuite) return std::nullopt;
    // One key: several need a master key index in every packet, which the line does not send.
    if (!params.starts_with("inline:") || params.find(';') != std::string_view::npos)
        return std::nullopt;
    std::string_view info = params.substr(7);
    const size_t bar = info.find('|');
    const auto key = decodeKey(info.substr(0, bar));
    if (!key) return std::nullopt;
    crypto.key = *key;
    if (bar != std::string_view::npos) {
        // A lifetime may follow; a master key index ("1:4") may not.
        const std::string_view after = info.substr(bar + 1);
        // "2^31" passes; "1:4" and "2^31|1:4" both fail on a character that is no digit.
        if (!isLifetime(after)) return std::nullopt;
    }
    while (!session.empty()) {
        const size_t sp = session.find(' ');
        const std::string_view p = session.substr(0, sp);
        // Doubled or trailing spaces give empty pieces, which are skipped.
        if (!p.empty() && !isTakenSessionParameter(p)) return std::nullopt;
        session = sp == std::string_view::npos ? "" : session.substr(sp + 1);
    }
    return crypto;
}

std::string writeCrypto(uint32_t tag, const SrtpKey& key) {
    std::string text = std::to_string(tag) + ' ' + std::string(kSrtpSuite) + " inline:";
    for (size_t i = 0; i < key.size(); i += 3) {
        // The key's length is a multiple of three, so i + 2 stays inside it.
        const uint32_t v = uint32_t(key[i]) << 16 | uint32_t(key[i + 1]) << 8 | key[i + 2];
        for (size_t c = 0; c < 4; ++c) text += kAlphabet[(v >> (18 - 6 * c)) & 0x3F];
    }
    return text;
}

SrtpKey newSrtpKey() {
    SrtpKey key{};
    size_t got = 0;
    while (got < key.size()) {
        const ssize_t n = ::getrandom(key.data() + got, key.size() - got, 0);
        // A signal may interrupt the call before it delivers anything; a short read just goes
        // round again for the remainder.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw Error(QStringLiteral("No random source for the call's key: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        got += static_cast<size_t>(n);
    }
    return key;
}

}  // namespace platform::telephony::sip
