// Which INVITEs may become calls: a provider line's peers only, and no source beyond five new
// calls a second; the refusals are stateless, so a flood of them leaves nothing running.
#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <thread>

#include "platform/telephony/sip/InviteGate.h"
#include "platform/telephony/sip/InviteRate.h"
#include "platform/telephony/sip/PeerResolver.h"
#include "support/SipTestKit.h"

namespace kestrin::siptest {
namespace {

using platform::telephony::sip::InviteRate;
using platform::telephony::sip::LineConfig;
using platform::telephony::sip::SourceAddress;

// Checks which INVITEs a line lets through and how it turns the others away. The early tests need
// no SIP traffic: they feed the rate limiter times by hand and give the name and file parsers
// prepared input, with a fake service lookup for the resolver. The later ones send INVITEs over
// loopback, where each 127.0.0.x address counts as a separate source, and compare the status on
// the wire with the calls offered or reported refused. ProviderLine completes a registration
// before it starts taking calls.
SourceAddress address(const char* text) {
    sockaddr_in6 v6{};
    sockaddr_in v4{};
    v6.sin6_family = AF_INET6;
    v4.sin_family = AF_INET;
    if (inet_pton(AF_INET, text, &v4.sin_addr) == 1)
        return SourceAddress::of(reinterpret_cast<const sockaddr&>(v4));
    EXPECT_EQ(inet_pton(AF_INET6, text, &v6.sin6_addr), 1) << text;
    return SourceAddress::of(reinterpret_cast<const sockaddr&>(v6));
}

TEST(SipInviteRate, AdmitsFiveCallsASecondPerSource) {
    struct Step {
        const char* source;
        uint64_t ms;
        bool admitted;
    };
    const Step steps[] = {
        {"192.0.2.1", 0, true},
        {"192.0.2.1", 10, true},
        {"192.0.2.1", 20, true},
        {"192.0.2.1", 30, true},
        {"192.0.2.1", 40, true},
        {"192.0.2.1", 50, false},          // the sixth within the second
        {"192.0.2.2", 60, true},           // another source has its own allowance
        {"::ffff:192.0.2.1", 900, false},  // the same source on a dual-stack socket
        {"192.0.2.1", 999, false},
        {"192.0.2.1", 1000, true},  // the first is a second old: room for one
        {"192.0.2.1", 1005, false},
        {"192.0.2.1", 1010, true},  // refusals took no room: a caller retrying gets through
        {"192.0.2.1", 1011, false},
        {"2001:db8::1", 1011, true},
    };
    // One limiter sees all the steps, so their order and times matter. At 999 the calls of 0 to 40
    // still fill the window; at 1000 the first drops out, at 1010 the second. At 1011 the window
    // holds 20, 30, 40, 1000 and 1010, so that call is refused.
    InviteRate rate;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.source) + " at " + std::to_string(s.ms));
        // The time is passed in, so the test covers a second of traffic without sleeping.
        EXPECT_EQ(rate.admit(address(s.source), s.ms), s.admitted);
    }
}

TEST(SipInviteRate, ForgedSourcesCannotGrowTheTableWithoutBound) {
    InviteRate rate;
    // Ten new sources every millisecond, three times as many as the table may hold. None repeats,
    // so each must be admitted even when the table is full: the limit on its size may not turn
    // away a new caller.
    for (uint32_t i = 0; i < 3 * InviteRate::kMaxSources; ++i) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // Counts up from 10.0.0.0. htonl puts the number in network order, as sockaddr_in
        // requires.
        a.sin_addr.s_addr = htonl(0x0A000000u + i);
        EXPECT_TRUE(rate.admit(SourceAddress::of(reinterpret_cast<const sockaddr&>(a)), i / 10));
    }
    EXPECT_LE(rate.sources(), InviteRate::kMaxSources);
}

// An SRV answer for _sip._udp.example.com as a name server sends it: a compressed target, the
// "no such service" target ".", and a plain one.
TEST(SipPeerNames, ServiceTargetsAreReadFromAnSrvAnswer) {
    std::vector<unsigned char> p = {0x12, 0x34, 0x81, 0x80, 0, 1, 0, 3, 0, 0, 0, 0};
    // Appends each label after its length, without the closing zero, which the caller adds.
    auto name = [&p](std::initializer_list<const char*> labels) {
        for (const char* l : labels) {
            p.push_back(static_cast<unsigned char>(std::strlen(l)));
            p.insert(p.end(), l, l + std::strlen(l));
        }
    };
    name({"_sip", "_udp", "example", "com"});
    p.push_back(0);
    p.insert(p.end(), {0, 33, 0, 1});
    auto answer = [&p](const std::vector<unsigned char>& target) {
        // The length field covers the target and the 6 bytes of priority, weight and port before
        // it, so it has to follow the target's size.
        p.insert(p.end(), {0xC0, 12, 0, 33, 0, 1, 0, 0, 0x0E, 0x10, 0,
                           static_cast<unsigned char>(6 + target.size()), 0, 10, 0, 5, 0x13, 0xC4});
        p.insert(p.end(), target.begin(), target.end());
    };
    // The pointer skips the 12-byte header, then "_sip" and "_udp" at 5 bytes each with their
    // lengths: 12 + 5 + 5 = 22, where "example" starts. Changing the query name's first labels
    // moves this offset.
    answer({6, 'p', 'r', 'o', 'x', 'y', '1', 0xC0, 22});  // proxy1 + "example.com" of the query
    answer({0});
    answer({6, 'p', 'r', 'o', 'x', 'y', '2', 3, 'n', 'e', 't', 0});

    using platform::telephony::sip::serviceTargets;
    // Three answers give two names: the "." target is left out, and the compressed one comes back
    // written in full.
    EXPECT_EQ(serviceTargets(p.data(), static_cast<int>(p.size())),
              (std::vector<std::string>{"proxy1.example.com", "proxy2.net"}));
    // Cut short anywhere, it gives what it could read and no more.
    for (size_t n = 0; n < p.size(); ++n)
        EXPECT_LE(serviceTargets(p.data(), static_cast<int>(n)).size(), 2u);
}

TEST(SipPeerNames, ANameWithoutAPortIsLookedUpUnderTheServiceOfTheLinesTransport) {
    using platform::telephony::sip::parseLines;
    using platform::telephony::sip::PeerName;
    // A name with a port has an empty service, as there is no port left to look up, and an address
    // goes to the literals instead of the names. The transport belongs to the line, not to one
    // URI: tls on the registrar also makes the proxy's service "_sips._tcp".
    struct Case {
        const char* keys;
        std::vector<std::pair<std::string, std::string>> names;  // host, service
        size_t literals;
    } cases[] = {
        {"registrar=sip:sip.example.com\n", {{"sip.example.com", "_sip._udp"}}, 0},
        {"registrar=sip:sip.example.com;transport=tcp\n", {{"sip.example.com", "_sip._tcp"}}, 0},
        {"transport=tcp\nregistrar=sip:sip.example.com\n", {{"sip.example.com", "_sip._tcp"}}, 0},
        {"registrar=sips:sip.example.com\n", {{"sip.example.com", "_sips._tcp"}}, 0},
        {"registrar=sip:sip.example.com;transport=tls\noutbound_proxy=sip:edge.example.net\n",
         {{"sip.example.com", "_sips._tcp"}, {"edge.example.net", "_sips._tcp"}},
         0},
        {"registrar=sips:sip.example.com:5061\noutbound_proxy=sips:192.0.2.7\n",
         {{"sip.example.com", ""}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case is put into a small section with a user, so that it parses as exactly one line
        // without problems.
        const auto file = parseLines(QStringLiteral("[p]\nuser=1\n") + c.keys);
        ASSERT_EQ(file.lines.size(), 1u);
        ASSERT_TRUE(file.problems.isEmpty()) << file.problems.join("; ").toStdString();
        std::vector<SourceAddress> literals;
        std::vector<std::pair<std::string, std::string>> names;
        // Returns the names still to be looked up and adds plain addresses to `literals`, so both
        // need checking.
        for (const PeerName& n : platform::telephony::sip::peerNames(file.lines[0], literals))
            names.emplace_back(n.host, n.service);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(literals.size(), c.literals);
    }
}

TEST(SipPeerNames, TheTargetsOfTheServiceBecomeTrustedPeers) {
    // The mutex and the list are declared before the resolver because its callback refers to them;
    // locals are destroyed in reverse, so they outlive it.
    std::mutex mutex;
    std::vector<std::string> queries;
    auto peers = std::make_shared<platform::telephony::sip::TrustedPeers>();
    // localhost comes from the hosts file, and the service from the fake: no name server asked.
    platform::telephony::sip::PeerResolver resolver(
        {{"localhost", "_sips._tcp"}}, peers, [&](const std::string& query) {
            // The lookup may run on a thread other than the test's, so the list is locked here and
            // again where it is read.
            std::lock_guard lock(mutex);
            queries.push_back(query);
            return std::vector<std::string>{"192.0.2.9"};
        });
    resolver.resolve();
    // The result may come in after resolve() has returned, so this polls for up to two seconds.
    for (int i = 0; i < 200 && !peers->contains(address("192.0.2.9")); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(peers->contains(address("192.0.2.9")));
    std::lock_guard lock(mutex);
    // The service goes in front of the host, and the query is made just once.
    EXPECT_EQ(queries, std::vector<std::string>{"_sips._tcp.localhost"});
}

TEST(SipPeerNames, AcceptDirectIsReadFromTheLinesFile) {
    using platform::telephony::sip::parseLines;
    // nullopt marks a value the parser cannot read: "maybe" must leave direct calls off and also
    // be listed as a problem, while "no" is off without one.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"yes", true}, {"no", false}, {"Yes", true}, {"maybe", std::nullopt}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        const auto file = parseLines(
            QStringLiteral("[p]\nregistrar=sip:sip.example.com\nuser=1\naccept_direct=%1\n")
                .arg(QString::fromLatin1(value)));
        ASSERT_EQ(file.lines.size(), 1u);
        EXPECT_EQ(file.lines[0].acceptDirect, expected.value_or(false));
        EXPECT_EQ(file.problems.isEmpty(), expected.has_value());
    }
    // Without the key direct calls are off, so accepting strangers takes an explicit setting.
    EXPECT_FALSE(parseLines("[p]\nregistrar=sip:sip.example.com\n").lines[0].acceptDirect);
}

// The number of calls offered, once it reaches `n` or two seconds have passed.
int callsOffered(EventLog& events, int n) {
    // If the calls do not come in time the loop simply ends, and the lower count fails the
    // caller's comparison.
    for (int i = 0; i < 100 && events.count(tel::TE_CALLNOTIFICATION) < n; ++i)
        std::this_thread::sleep_for(20ms);
    return events.count(tel::TE_CALLNOTIFICATION);
}

// An INVITE from `peer` at `host`, saying so in its Via.
std::string inviteFrom(const UdpPeer& peer, const std::string& host, const Invite& inv,
                       uint16_t linePort) {
    return std::regex_replace(inv.text(peer.port(), linePort),
                              std::regex("Via: SIP/2.0/UDP 127\\.0\\.0\\.1:"),
                              "Via: SIP/2.0/UDP " + host + ":");
}

// A registrar that accepts every REGISTER at once.
void acceptRegistration(const UdpPeer& registrar) {
    // Waits up to three seconds for the REGISTER, so the line must already exist. The ASSERTs need
    // a function returning void, and on failure they leave only this function.
    auto m = registrar.receiveSip(3000ms);
    ASSERT_TRUE(m && m->method == "REGISTER") << (m ? m->raw : "no REGISTER came");
    std::smatch port;
    // A named copy, because the match results point into the string they were found in.
    const std::string via = m->header("Via");
    ASSERT_TRUE(std::regex_search(via, port, std::regex(":([0-9]+)")));
    // Via, From, Call-ID and CSeq go back as they came, since the line uses them to match the
    // answer to its REGISTER. The Contact with expires=600 confirms the registration for ten
    // minutes.
    registrar.send("SIP/2.0 200 OK\r\nVia: " + via + "\r\nFrom: " + m->header("From") + "\r\nTo: " +
                       m->header("To") + ";tag=reg\r\nCall-ID: " + m->header("Call-ID") +
                       "\r\nCSeq: " + m->header("CSeq") + "\r\nContact: " + m->header("Contact") +
                       ";expires=600\r\nContent-Length: 0\r\n\r\n",
                   static_cast<uint16_t>(std::stoi(port[1])));
}

// A provider line whose registrar is named "localhost" (127.0.0.1 by the hosts file) and whose
// outbound proxy, which plays the registrar, is 127.0.0.3; calls from 127.0.0.2 come direct.
struct ProviderLine {
    // The registrar's socket is declared before the line, so its port is known when the
    // configuration is written.
    explicit ProviderLine(bool acceptDirect) : registrar("127.0.0.3") {
        LineConfig c;
        c.registrar = QString("sip:localhost:%1").arg(registrar.port());
        c.outboundProxy = QString("sip:127.0.0.3:%1;lr").arg(registrar.port());
        c.user = c.authUser = "5551234";
        c.password = "pw";
        c.acceptDirect = acceptDirect;
        // Starts with nobody taking calls. That is switched on below, after the registration has
        // been answered.
        line = std::make_unique<LineUnderTest>(c, false);
        acceptRegistration(registrar);
        line->line->setNotificationsRegistered(true);
    }

    // The answer to a new INVITE from `host`.
    int call(const char* host, const std::string& id) {
        // Every call uses a new socket, so the port differs from one to the next and only the
        // address can mark the sender as a known peer.
        UdpPeer peer(host);
        Invite inv;
        inv.callId = id;
        inv.branch = "z9hG4bK-" + id;
        peer.send(inviteFrom(peer, host, inv, line->port), line->port);
        auto m = peer.receiveSip();
        // 0 stands for no answer and equals no status a test expects.
        return m ? m->status : 0;
    }

    UdpPeer registrar;
    std::unique_ptr<LineUnderTest> line;
};

TEST(SipInviteGate, AProviderLineTakesCallsOnlyFromItsRegistrarAndProxy) {
    ProviderLine provider(false);
    EXPECT_EQ(provider.call("127.0.0.2", "direct"), 403);
    // The proxy is configured as an address, so it is known from the start and needs no retry,
    // unlike the registrar's name below.
    EXPECT_EQ(provider.call("127.0.0.3", "via-proxy"), 180);
    // The registrar's name is looked up on a thread of its own: until then its address is a
    // stranger's too.
    int named = 0;
    // Tries up to 20 times, 100 ms apart, for as long as the answer is 403. Each try has its own
    // id, so it is a new INVITE and not a repeat of the refused one.
    for (int i = 0;
         i < 20 && (named = provider.call("127.0.0.1", "named" + std::to_string(i))) == 403; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(named, 180);
    // One call came by the proxy and one from the named registrar; the refused tries must not have
    // been offered.
    EXPECT_EQ(callsOffered(provider.line->events, 2), 2);
}

TEST(SipInviteGate, AcceptDirectLetsAnyoneCallAProviderLine) {
    ProviderLine provider(true);
    // The same address that gets 403 when direct calls are off.
    EXPECT_EQ(provider.call("127.0.0.2", "direct"), 180);
    EXPECT_GE(provider.line->events.waitKind(tel::TE_CALLNOTIFICATION), 0);
}

TEST(SipInviteGate, ASourceBeyondFiveCallsASecondGets503AndNoRetransmissions) {
    LineUnderTest line;
    UdpPeer flood, other("127.0.0.2");
    const int kSent = 8;
    // All eight go out before any answer is read, which keeps them well inside one second. Each
    // has its own Call-ID and branch, so each counts as a new call.
    for (int i = 0; i < kSent; ++i) {
        Invite inv;
        inv.callId = "flood-" + std::to_string(i);
        inv.branch = "z9hG4bK-flood" + std::to_string(i);
        flood.send(inv.text(flood.port(), line.port), line.port);
    }
    // Counted by status, since refusals and ringing may arrive in any order: five 180s and 8 - 5 =
    // 3 refusals.
    std::map<int, int> answers;
    for (int i = 0; i < kSent; ++i) {
        auto m = flood.receiveSip();
        ASSERT_TRUE(m) << "answer " << i << " missing";
        ++answers[m->status];
        if (m->status == 503) {
            EXPECT_EQ(m->header("Retry-After"), "1");
        }
    }
    EXPECT_EQ(answers[180], 5);
    EXPECT_EQ(answers[503], kSent - 5);

    Invite inv;
    inv.callId = "other";
    // Sent right after the flood from another address, which has its own allowance. It brings the
    // number of calls offered from five to six.
    other.send(inviteFrom(other, "127.0.0.2", inv, line.port), line.port);
    auto m = other.receiveSip();
    EXPECT_TRUE(m && m->status == 180) << (m ? m->raw : "no answer");
    EXPECT_EQ(callsOffered(line.events, 6), 6);

    // A refusal kept in a transaction would be sent again after half a second until acknowledged.
    EXPECT_FALSE(flood.receive(1200ms)) << "a refusal was retransmitted";
}

TEST(SipCallGate, ABlockedCallerIsDeclinedWith603AndNeverOffered) {
    LineUnderTest line;
    // The blocker is given the caller's number, which is empty when the identity is withheld, so
    // this one blocks anonymous callers as well as those starting with 0900.
    line.events.setBlocker(
        [](const QString& number) { return number.isEmpty() || number.startsWith("0900"); });
    struct Case {
        const char* from;
        int status;
        const char* reported;  // the number in the refused call's report, none if not refused
    } cases[] = {
        {"\"Pay\" <sip:09001234@127.0.0.1>;tag=b1", 603, "09001234"},
        {"\"Anonymous\" <sip:anonymous@anonymous.invalid>;tag=b2", 603, ""},
        {"\"Friend\" <sip:0301234@127.0.0.1>;tag=b3", 180, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        UdpPeer peer;
        Invite inv;
        inv.from = c.from;
        inv.callId = "gate-" + std::to_string(++n);
        inv.branch = "z9hG4bK-gate" + std::to_string(n);
        // Both counts are taken before the INVITE, so each round is judged only by what it adds.
        const int offeredBefore = line.events.count(tel::TE_CALLNOTIFICATION);
        const size_t refusedBefore = line.events.refusedCalls().size();
        peer.send(inv.text(peer.port(), line.port), line.port);
        auto m = peer.receiveSip();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->status, c.status) << m->raw;
        // Read without waiting, so the report has to be made by the time the 603 reaches the
        // caller.
        const auto refused = line.events.refusedCalls();
        if (c.reported) {
            ASSERT_EQ(refused.size(), refusedBefore + 1);
            EXPECT_EQ(refused.back().number, QString::fromLatin1(c.reported));
            EXPECT_EQ(refused.back().reason, tel::RefusedCall::Reason::Blocked);
            EXPECT_EQ(line.events.count(tel::TE_CALLNOTIFICATION), offeredBefore);
        } else {
            EXPECT_EQ(refused.size(), refusedBefore);
            // This one does wait, as the offer may be logged after the 180 arrives. The blocked
            // callers raised no offer, so the first one in the log belongs to this call.
            EXPECT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
        }
    }
}

TEST(SipCallGate, ACallWhileNobodyTakesCallsIsReportedRefused) {
    // Here notifications are never switched on, so the line has nobody to offer the call to.
    LineUnderTest line({}, false);
    UdpPeer peer;
    Invite inv;
    peer.send(inv.text(peer.port(), line.port), line.port);
    auto m = peer.receiveSip();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, 480);
    const auto refused = line.events.refusedCalls();
    ASSERT_EQ(refused.size(), 1u);
    // The number and name are those of the default From, so a refused caller can still be
    // identified afterwards.
    EXPECT_EQ(refused[0].number, "5551234");
    EXPECT_EQ(refused[0].name, "Alice Example");
    EXPECT_EQ(refused[0].reason, tel::RefusedCall::Reason::NotTakingCalls);
}

}  // namespace
}  // namespace kestrin::siptest
