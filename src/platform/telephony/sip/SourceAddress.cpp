/*
 * Folds a socket address into two 64-bit halves, so that sources compare and hash as plain
 * numbers.
 */
#include "platform/telephony/sip/SourceAddress.h"

#include <netinet/in.h>

#include <cstring>

namespace platform::telephony::sip {

SourceAddress SourceAddress::of(const struct sockaddr& address) {
    uint8_t bytes[16] = {};
    if (address.sa_family == AF_INET) {
        bytes[10] = bytes[11] = 0xff;
        std::memcpy(bytes + 12, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, 4);
    } else if (address.sa_family == AF_INET6) {
        std::memcpy(bytes, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, 16);
    }
    SourceAddress a;
    for (int i = 0; i < 8; ++i) {
        a.high = a.high << 8 | bytes[i];
        a.low = a.low << 8 | bytes[8 + i];
    }
    return a;
}

}  // namespace platform::telephony::sip
