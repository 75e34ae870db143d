/*
 * Turns a line's registrar and outbound proxy into the source addresses its calls may come from.
 * peerNames splits them into literal addresses, known at once, and names that need DNS.
 * PeerResolver looks those names up on a detached thread, both directly and through the targets of
 * their SRV records, and hands the whole result to the shared TrustedPeers in one call.
 */
#include "platform/telephony/sip/PeerResolver.h"

#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

#include <cstring>
#include <thread>

#include "platform/telephony/sip/InviteGate.h"
#include "platform/telephony/sip/Libre.h"

namespace platform::telephony::sip {

namespace {

void addressesOf(const std::string& host, std::vector<SourceAddress>& out) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type is asked for so that each address comes back once, not once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // A name that does not resolve adds nothing, and the other names are still looked up.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return;
    for (addrinfo* a = found; a; a = a->ai_next) out.push_back(SourceAddress::of(*a->ai_addr));
    ::freeaddrinfo(found);
}

std::vector<std::string> systemLookup(const std::string& query) {
    // A resolver state of its own keeps this query apart from the process-wide one, as it runs on
    // a lookup thread.
    struct __res_state state {};
    if (res_ninit(&state) != 0) return {};
    unsigned char answer[NS_PACKETSZ * 4];
    const int n = res_nquery(&state, query.c_str(), ns_c_in, ns_t_srv, answer, sizeof answer);
    res_nclose(&state);
    return n > 0 ? serviceTargets(answer, n) : std::vector<std::string>{};
}

}  // namespace

std::string srvService(SipTransport transport) {
    switch (transport) {
        case SipTransport::Tcp:
            return "_sip._tcp";
        case SipTransport::Tls:
            return "_sips._tcp";
        case SipTransport::Udp:
            break;
    }
    return "_sip._udp";
}

std::vector<PeerName> peerNames(const LineConfig& line, std::vector<SourceAddress>& literals) {
    std::vector<PeerName> names;
    for (const QString& peer : {line.registrar, line.outboundProxy}) {
        const std::string u = peer.toStdString();
        struct pl pl;
        struct uri uri;
        pl_set_str(&pl, u.c_str());
        if (u.empty() || uri_decode(&uri, &pl) != 0) continue;
        struct sa literal;
        // sa_set takes numeric hosts only, so its failure marks a name. On a UDP line
        // "sip:example.com" gets the service "_sip._udp", while "sip:example.com:5070" gets none.
        if (sa_set(&literal, &uri.host, 0) == 0)
            literals.push_back(SourceAddress::of(literal.u.sa));
        else
            names.push_back({std::string(uri.host.p, uri.host.l),
                             uri.port == 0 ? srvService(line.transport) : std::string()});
    }
    return names;
}

PeerResolver::PeerResolver(std::vector<PeerName> names, std::shared_ptr<TrustedPeers> peers,
                           ServiceLookup lookUp)
    : names_(std::move(names)),
      peers_(std::move(peers)),
      lookUp_(lookUp ? std::move(lookUp) : ServiceLookup(&systemLookup)) {}

std::vector<std::string> serviceTargets(const unsigned char* answer, int length) {
    std::vector<std::string> targets;
    ns_msg msg;
    if (ns_initparse(answer, length, &msg) != 0) return targets;
    for (int i = 0; i < ns_msg_count(msg, ns_s_an); ++i) {
        ns_rr rr;
        if (ns_parserr(&msg, ns_s_an, i, &rr) != 0) break;
        // priority, weight and port come before the target
        if (ns_rr_type(rr) != ns_t_srv || ns_rr_rdlen(rr) < 7) continue;
        // The target starts 6 bytes into the record and may be compressed, so dn_expand needs the
        // whole message to follow its pointers.
        char name[NS_MAXDNAME];
        if (dn_expand(ns_msg_base(msg), ns_msg_end(msg), ns_rr_rdata(rr) + 6, name, sizeof name) <
            0)
            continue;
        if (name[0] != '\0' && std::strcmp(name, ".") != 0) targets.emplace_back(name);
    }
    return targets;
}

void PeerResolver::resolve() {
    // The exchange tests and takes the flag in one step, so two simultaneous callers cannot both
    // start a lookup.
    if (names_.empty() || busy_->exchange(true)) return;
    // The thread owns what it uses, so the line may go away while a lookup waits for DNS.
    std::thread([names = names_, peers = peers_, busy = busy_, lookUp = lookUp_] {
        std::vector<SourceAddress> found;
        for (const auto& n : names) {
            addressesOf(n.host, found);
            if (!n.service.empty())
                for (const auto& target : lookUp(n.service + "." + n.host))
                    addressesOf(target, found);
        }
        // Handed over before the flag is cleared, so an older result cannot overwrite that of a
        // later lookup.
        peers->setResolved(found);
        busy->store(false);
    }).detach();
}

}  // namespace platform::telephony::sip
