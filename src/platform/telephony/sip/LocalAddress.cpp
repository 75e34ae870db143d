#include "platform/telephony/sip/LocalAddress.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/telephony/sip/SipUri.h"

namespace platform::telephony::sip {

namespace {

struct sa loopback(int af, uint16_t port) {
    struct sa a;
    sa_set_str(&a, af == AF_INET6 ? "::1" : "127.0.0.1", port);
    return a;
}

// A peer to route toward when the registrar is named, not numbered: a documentation address
// stands for "the Internet". Nothing is sent; the system only looks up its route.
struct sa anyPeer(int af) {
    struct sa a;
    sa_set_str(&a, af == AF_INET6 ? "2001:db8::1" : "192.0.2.1", 5060);
    return a;
}

}  // namespace

struct sa localAddressToward(const struct sa& peer, const struct sa& bound) {
    if (!sa_is_any(&bound)) return bound;
    const int af = sa_af(&bound);
    struct sa out = loopback(af, sa_port(&bound));
    if (sa_af(&peer) != af) return out;
    const int fd = ::socket(af, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return out;
    struct sa target = peer;
    if (sa_port(&target) == 0) sa_set_port(&target, 5060);
    // connect() on a UDP socket sends nothing: it only fixes the route and so the source.
    struct sa local;
    sa_init(&local, af);
    if (::connect(fd, &target.u.sa, target.len) == 0 &&
        ::getsockname(fd, &local.u.sa, &local.len) == 0 && !sa_is_any(&local)) {
        out = local;
        sa_set_port(&out, sa_port(&bound));
    }
    ::close(fd);
    return out;
}

namespace {

// Listens on every address of family `af` the system has now, the one that routes toward the
// registrar (when it is an address of that family, else toward the Internet) first.
int listenOnEvery(struct sip* sip, int af, uint16_t port, const std::string& registrar,
                  enum sip_transp tp, struct tls* tls) {
    struct sa any;
    sa_init(&any, af);
    sa_set_port(&any, port);
    struct sa toward = anyPeer(af);
    const std::string host = uriHost(registrar);
    if (!registrar.empty() && isAddress(host)) {
        std::string h = host;
        if (h.size() > 2 && h.front() == '[') h = h.substr(1, h.size() - 2);
        struct sa r;
        if (sa_set_str(&r, h.c_str(), 5060) == 0 && sa_af(&r) == af) toward = r;
    }
    std::vector<struct sa> order{localAddressToward(toward, any)};

    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (struct ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != af || !(i->ifa_flags & IFF_UP)) continue;
            struct sa a;
            sa_set_sa(&a, i->ifa_addr);
            sa_set_port(&a, port);
            // Link-local IPv6 addresses need a scope that a Contact cannot carry.
            if (af == AF_INET6 && sa_is_linklocal(&a)) continue;
            bool known = false;
            for (const auto& o : order) known = known || sa_cmp(&o, &a, SA_ALL);
            if (!known) order.push_back(a);
        }
        ::freeifaddrs(list);
    }
    // The first transport must work (it sends our requests to peers of its family); others that
    // cannot listen, such as an address still being configured, are left out.
    int err = sip_transp_add(sip, tp, &order.front(), tls);
    if (err) return err;
    for (size_t n = 1; n < order.size(); ++n) (void)sip_transp_add(sip, tp, &order[n], tls);
    return 0;
}

}  // namespace

int listenOn(struct sip* sip, const struct sa& listen, const std::string& registrar,
             enum sip_transp tp, struct tls* tls) {
    if (!sa_is_any(&listen)) return sip_transp_add(sip, tp, &listen, tls);
    const int af = sa_af(&listen);
    int err = listenOnEvery(sip, af, sa_port(&listen), registrar, tp, tls);
    // [::] takes IPv4 too, as the system's own dual-stack sockets do. libre binds its IPv6
    // any-address for IPv6 only, and sends a request from a transport of the destination's
    // family, so IPv4 gets transports of its own.
    if (!err && af == AF_INET6)
        err = listenOnEvery(sip, AF_INET, sa_port(&listen), registrar, tp, tls);
    return err;
}

}  // namespace platform::telephony::sip
