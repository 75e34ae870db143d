#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::telephony::sip {

// The one SRTP suite the line speaks: AES in counter mode with a 128-bit key, HMAC-SHA1 tags
// of 80 bits.
inline constexpr std::string_view kSrtpSuite = "AES_CM_128_HMAC_SHA1_80";

// A master key and its salt (16 + 14 bytes), as one a=crypto line carries them.
using SrtpKey = std::array<uint8_t, 30>;

// One a=crypto attribute of SDES (RFC 4568) that the line can use.
struct SdesCrypto {
    uint32_t tag = 0;
    SrtpKey key{};
};

// Reads the value of an a=crypto attribute ("1 AES_CM_128_HMAC_SHA1_80 inline:KEY|2^31").
// Nothing when the line is malformed or asks for what the line cannot honour: another suite,
// a master key index or several keys, or a session parameter that changes the packets (only
// UNENCRYPTED_SRTCP and WSH= are taken: the line sends no RTCP and keeps its own window).
std::optional<SdesCrypto> readCrypto(std::string_view value);

// The value of our a=crypto attribute.
std::string writeCrypto(uint32_t tag, const SrtpKey& key);

// A new master key and salt from the system's random source. Throws platform::Error when there
// is none.
SrtpKey newSrtpKey();

}  // namespace platform::telephony::sip
