// A line that listens on every interface (0.0.0.0 or [::]) names a real address of ours in its
// Contact, its answers and its SDP: a peer cannot reach 0.0.0.0. [::] takes both families.
#include <gtest/gtest.h>

#include "HandRegistrar.h"

namespace kestrin::siptest {
namespace {

// The parameter is the wildcard address the line listens on.
class SipListenAny : public ::testing::TestWithParam<const char*> {};

TEST_P(SipListenAny, RegistersWithAnIpv4RegistrarAndAnswersWithARealAddress) {
    Registrar reg;
    platform::telephony::sip::LineConfig c;
    c.registrar = QString("sip:127.0.0.1:%1").arg(reg.socket.port());
    c.user = "5551234";
    c.acceptDirect = true;  // the caller is not the registrar
    LineUnderTest l(c, false, GetParam());
    const SipMessage r = reg.expectRegister();
    const std::string contact = r.header("Contact");
    EXPECT_EQ(contact.find("0.0.0.0"), std::string::npos) << contact;
    EXPECT_NE(contact.find("@127.0.0.1:" + std::to_string(l.port)), std::string::npos) << contact;
    // The registrar repeats the Contact it was sent, as the binding it now holds.
    reg.answer(r, "200 OK", "Contact: " + contact + "\r\n");
    l.line->setNotificationsRegistered(true);

    UdpPeer caller;
    Invite inv;
    caller.send(inv.text(caller.port(), l.port), l.port);
    std::optional<SipMessage> answer;
    // Passes over provisional answers below 180, such as 100, and gives up after five receives so
    // that a silent line cannot hang the test.
    for (int i = 0; i < 5 && (!answer || answer->status < 180); ++i) answer = caller.receiveSip();
    ASSERT_TRUE(answer && answer->status == 180) << (answer ? answer->raw : "no answer");
    EXPECT_EQ(answer->raw.find("0.0.0.0"), std::string::npos) << answer->raw;
    // The call has to be announced before lastCall can be relied on to return it.
    ASSERT_GE(l.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
    auto call = l.events.lastCall();
    ASSERT_TRUE(call);
    call->Answer();
    std::optional<SipMessage> ok;
    // A 180 may still be queued or sent again ahead of the 200, so other answers are skipped.
    for (int i = 0; i < 5 && (!ok || ok->status != 200); ++i) ok = caller.receiveSip();
    ASSERT_TRUE(ok && ok->status == 200) << (ok ? ok->raw : "nothing");
    EXPECT_EQ(ok->raw.find("0.0.0.0"), std::string::npos) << ok->raw;  // Contact and SDP
    EXPECT_NE(ok->body.find("c=IN IP4 127.0.0.1"), std::string::npos) << ok->body;
}

INSTANTIATE_TEST_SUITE_P(AnyAddress, SipListenAny, ::testing::Values("0.0.0.0", "::"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // address itself cannot serve as one.
                             return std::string(info.param) == "::" ? "Ipv6Any" : "Ipv4Any";
                         });

// A UDP socket on the IPv4 or the IPv6 loopback address, talking to a port of the same one.
class LoopbackPeer {
  public:
    // Binds to port 0 so that the system picks a free one, then reads back which it was. If any
    // step fails, port_ stays 0, which tells the test to skip on a machine without that address
    // family.
    explicit LoopbackPeer(int family) : family_(family) {
        fd_ = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_storage a = address(0);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), length()) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    }
    ~LoopbackPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t port() const { return port_; }  // 0 when the address cannot be had
    // The address as a SIP URI's host names it.
    std::string host() const { return family_ == AF_INET6 ? "[::1]" : "127.0.0.1"; }

    void send(const std::string& bytes, uint16_t to) const {
        sockaddr_storage a = address(to);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), length());
    }
    // Returns the next SIP message other than a 100, or nothing once the time is up. The deadline
    // is fixed at the start and the remaining wait worked out again on each round, so a run of
    // 100s cannot stretch it.
    std::optional<SipMessage> receiveSip(std::chrono::milliseconds timeout = 2000ms) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            // Larger than any UDP datagram, so a message is never cut short.
            std::string buf(65536, '\0');
            const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
            if (n < 0) return std::nullopt;
            buf.resize(static_cast<size_t>(n));
            auto m = SipMessage::parse(buf);
            if (m.status != 100) return m;
        }
    }

  private:
    sockaddr_storage address(uint16_t port) const {
        sockaddr_storage s{};
        if (family_ == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&s);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            a->sin6_port = htons(port);
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&s);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a->sin_port = htons(port);
        }
        return s;
    }
    // The size of the family's own structure, not of the larger sockaddr_storage that holds it.
    socklen_t length() const {
        return family_ == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    }

    int family_;
    int fd_ = -1;
    uint16_t port_ = 0;
};

// `text` with the loopback address of the peer's family in place of 127.0.0.1.
std::string from(const LoopbackPeer& peer, std::string text) {
    const auto replace = [&text](const std::string& a, const std::string& b) {
        // Goes on searching after the inserted text, so a replacement can never be matched again.
        for (size_t at = text.find(a); at != std::string::npos; at = text.find(a, at + b.size()))
            text.replace(at, a.size(), b);
    };
    if (peer.host() != "[::1]") return text;
    // The SDP form goes first: it needs IP6 and a bare address, while URIs and Via need brackets.
    // In the other order the body would read IN IP4 [::1].
    replace("IN IP4 127.0.0.1", "IN IP6 ::1");
    replace("127.0.0.1", "[::1]");
    const size_t body = text.find("\r\n\r\n") + 4;
    // 16 is the length of the header name with its colon and space, so this is where the number
    // starts.
    const size_t length = text.find("Content-Length: ") + 16;
    text.replace(length, text.find("\r\n", length) - length, std::to_string(text.size() - body));
    return text;
}

struct Family {
    int af;
    const char* sdpAddress;  // the c= line of our answer
};

class SipListenIpv6Any : public ::testing::TestWithParam<Family> {};

// One line on [::] must serve an IPv4 and an IPv6 caller, and name itself to each by an address of
// the caller's own family.
TEST_P(SipListenIpv6Any, AnswersRequestsToEitherLoopbackAddress) {
    LoopbackPeer caller(GetParam().af);
    if (caller.port() == 0) GTEST_SKIP() << "this machine has no " << caller.host();
    LineUnderTest l({}, true, "::");

    Invite probe;
    probe.rtpPort.reset();
    std::string options = probe.text(caller.port(), l.port);
    options.replace(0, 6, "OPTIONS");
    // The method stands in CSeq as well as in the request line, and SIP requires the two to match.
    options.replace(options.find(" INVITE\r\n"), 9, " OPTIONS\r\n");
    caller.send(from(caller, options), l.port);
    const auto pong = caller.receiveSip();
    ASSERT_TRUE(pong) << "no answer to an OPTIONS to " << caller.host();
    EXPECT_EQ(pong->status, 200) << pong->raw;

    Invite inv;
    // A Call-ID of its own keeps the call apart from the probe before it.
    inv.callId = "call-2";
    caller.send(from(caller, inv.text(caller.port(), l.port)), l.port);
    std::optional<SipMessage> ringing;
    for (int i = 0; i < 5 && (!ringing || ringing->status < 180); ++i)
        ringing = caller.receiveSip();
    ASSERT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "no answer");
    EXPECT_NE(ringing->header("Contact").find("@" + caller.host() + ":" + std::to_string(l.port)),
              std::string::npos)
        << ringing->raw;
    ASSERT_GE(l.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
    l.events.lastCall()->Answer();
    std::optional<SipMessage> ok;
    for (int i = 0; i < 5 && (!ok || ok->status != 200); ++i) ok = caller.receiveSip();
    ASSERT_TRUE(ok && ok->status == 200) << (ok ? ok->raw : "nothing");
    EXPECT_NE(ok->body.find(std::string("c=") + GetParam().sdpAddress), std::string::npos)
        << ok->body;
}

INSTANTIATE_TEST_SUITE_P(Loopback, SipListenIpv6Any,
                         ::testing::Values(Family{AF_INET, "IN IP4 127.0.0.1"},
                                           Family{AF_INET6, "IN IP6 ::1"}),
                         [](const auto& info) {
                             return info.param.af == AF_INET6 ? "Ipv6" : "Ipv4";
                         });

}  // namespace
}  // namespace kestrin::siptest
