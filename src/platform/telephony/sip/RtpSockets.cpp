#include "platform/telephony/sip/RtpSockets.h"

#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::telephony::sip {

namespace {

int bindRtpSocket(const struct sa& host, uint16_t min, uint16_t max, uint16_t& port) {
    const int fd = ::socket(sa_af(&host), SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const uint32_t first = (min + 1u) & ~1u, count = max >= first ? (max - first) / 2 + 1 : 0;
    // One system call: a std::random_device made for each call costs more than the rest of
    // the socket's set-up.
    uint32_t random = 0;
    if (count && ::getrandom(&random, sizeof random, 0) != sizeof random) random = 0;
    const uint32_t start = count ? random % count : 0;
    for (uint32_t i = 0; i < count; ++i) {
        struct sa a = host;
        port = static_cast<uint16_t>(first + 2 * ((start + i) % count));
        sa_set_port(&a, port);
        if (::bind(fd, &a.u.sa, a.len) == 0) return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

RtpSockets::~RtpSockets() {
    if (spare_ >= 0) ::close(spare_);
}

int RtpSockets::take(const struct sa& host, uint16_t& port) {
    if (spare_ >= 0 && sa_cmp(&spareHost_, &host, SA_ADDR)) {
        // Whatever reached the port while it waited (nobody knew it) is no call's audio.
        char junk[1];
        for (int i = 0; i < 256 && ::recv(spare_, junk, sizeof junk, MSG_DONTWAIT) >= 0; ++i) {
        }
        port = sparePort_;
        const int fd = spare_;
        spare_ = -1;
        return fd;
    }
    return bindRtpSocket(host, min_, max_, port);
}

void RtpSockets::giveBack(int fd, const struct sa& host, uint16_t port) {
    if (fd < 0) return;
    if (spare_ >= 0) {
        ::close(fd);
        return;
    }
    spare_ = fd;
    spareHost_ = host;
    sparePort_ = port;
}

}  // namespace platform::telephony::sip
