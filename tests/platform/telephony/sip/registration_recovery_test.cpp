// A registration that fails keeps being tried, on the line's schedule, and the line says why it
// cannot take calls; a wrong password is tried once; a NAT's view of our address becomes the
// Contact; keep-alives keep the NAT's binding open.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "HandRegistrar.h"
#include "platform/Error.h"

namespace kestrin::siptest {
namespace {

using Clock = std::chrono::steady_clock;

platform::telephony::sip::LineConfig line(uint16_t registrarPort) {
    platform::telephony::sip::LineConfig c;
    c.registrar = QString("sip:127.0.0.1:%1").arg(registrarPort);
    c.user = "5551234";
    c.password = "pw-secret";
    c.registrationTimeoutMs = 1000;
    c.retryMinMs = 200;
    c.retryMaxMs = 800;
    c.keepaliveS = 0;
    return c;
}

// A 200 OK's Contact: the request's first one, with the expiry the registrar grants.
std::string ok(const SipMessage& req, int expires = 600) {
    std::string contact = req.header("Contact");
    contact = contact.substr(0, contact.find('>') + 1);
    return "Contact: " + contact + ";expires=" + std::to_string(expires) + "\r\n";
}

const std::string challenge =
    "WWW-Authenticate: Digest realm=\"kestrin.test\", nonce=\"n0\", algorithm=MD5\r\n";

bool waitState(LineUnderTest& l, tel::ADDRESS_STATE s, std::chrono::milliseconds t = 3000ms) {
    const auto until = Clock::now() + t;
    while (Clock::now() < until) {
        if (l.line->State() == s) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(SipRegistrationRecovery, AWrongPasswordIsTriedOnceAndTheReasonShown) {
    Registrar reg;
    auto c = line(reg.socket.port());
    c.retryMinMs = c.retryMaxMs = 30000;
    LineUnderTest l(c, false);
    reg.answer(reg.expectRegister(), "401 Unauthorized", challenge);
    const SipMessage withAuth = reg.expectRegister();
    EXPECT_FALSE(withAuth.header("Authorization").empty());
    reg.answer(withAuth, "401 Unauthorized",
               "WWW-Authenticate: Digest realm=\"kestrin.test\", nonce=\"n1\", algorithm=MD5\r\n");

    try {
        l.line->setNotificationsRegistered(true);
        ADD_FAILURE() << "registered with a refused password";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().contains("401 Unauthorized")) << e.description().toStdString();
    }
    EXPECT_EQ(l.line->State(), tel::AS_OUTOFSERVICE);
    EXPECT_EQ(l.line->OutOfServiceReason(), "401 Unauthorized");
    // No further REGISTER until the retry wait (30 s) is over.
    const auto more = reg.socket.receive(1500ms);
    EXPECT_FALSE(more.has_value()) << *more;
}

TEST(SipRegistrationRecovery, AWrongPasswordIsSentOncePerAttempt) {
    Registrar reg;
    auto c = line(reg.socket.port());
    c.retryMinMs = c.retryMaxMs = 200;
    LineUnderTest l(c, false);
    // The registrar refuses every REGISTER with a new challenge, as it does a wrong password.
    std::vector<bool> withCredentials;
    std::set<std::string> seen;
    std::string nonce;
    while (withCredentials.size() < 8) {
        const SipMessage r = reg.expectRegister();
        if (r.raw.empty()) break;
        if (!seen.insert(r.header("CSeq")).second) continue;  // a retransmission
        const std::string auth = r.header("Authorization");
        withCredentials.push_back(!auth.empty());
        // Credentials answer the challenge just given, never an older one.
        if (!auth.empty()) {
            EXPECT_EQ(param(auth, "nonce"), nonce) << r.raw;
        }
        nonce = "n" + std::to_string(seen.size());
        reg.answer(r, "401 Unauthorized",
                   "WWW-Authenticate: Digest realm=\"kestrin.test\", nonce=\"" + nonce +
                       "\", algorithm=MD5\r\n");
    }
    // Each attempt asks without credentials, is challenged, and tries the password once.
    const std::vector<bool> perAttempt{false, true, false, true, false, true, false, true};
    EXPECT_EQ(withCredentials, perAttempt);
    EXPECT_EQ(l.line->OutOfServiceReason(), "401 Unauthorized");
}

TEST(SipRegistrationRecovery, FailuresAreRetriedWithAWaitThatDoublesUpToTheLongest) {
    Registrar reg;
    LineUnderTest l(line(reg.socket.port()), false);
    std::vector<Clock::time_point> at;
    for (int i = 0; i < 5; ++i) {
        const SipMessage r = reg.expectRegister();
        at.push_back(Clock::now());
        reg.answer(r, "503 Service Unavailable");
    }
    EXPECT_EQ(l.line->OutOfServiceReason(), "503 Service Unavailable");
    // Waits of 200, 400, 800, 800 ms: never shorter, and growing as they should.
    const int expected[] = {200, 400, 800, 800};
    for (size_t i = 0; i + 1 < at.size(); ++i) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(at[i + 1] - at[i]).count();
        SCOPED_TRACE(i);
        EXPECT_GE(ms, expected[i] - 20);
        EXPECT_LT(ms, expected[i] + 400);
    }

    // Once it answers, the line takes calls.
    const SipMessage r = reg.expectRegister();
    reg.answer(r, "200 OK", ok(r));
    EXPECT_TRUE(waitState(l, tel::AS_INSERVICE));
    EXPECT_NO_THROW(l.line->setNotificationsRegistered(true));
}

TEST(SipRegistrationRecovery, AFailedRefreshIsRetriedAtOnceAndTheLineRecovers) {
    Registrar reg;
    auto c = line(reg.socket.port());
    c.retryMinMs = c.retryMaxMs = 30000;  // only the immediate retry can come within the test
    LineUnderTest l(c, false);
    SipMessage r = reg.expectRegister();
    reg.answer(r, "200 OK", ok(r, 1));  // refreshed after 0.9 s
    l.line->setNotificationsRegistered(true);

    const SipMessage refresh = reg.expectRegister();
    reg.answer(refresh, "500 Server Internal Error");
    const auto failedAt = Clock::now();
    const SipMessage retry = reg.expectRegister();
    EXPECT_LT(Clock::now() - failedAt, 500ms);
    EXPECT_EQ(l.line->State(), tel::AS_OUTOFSERVICE);
    EXPECT_EQ(l.line->OutOfServiceReason(), "500 Server Internal Error");

    reg.answer(retry, "200 OK", ok(retry));
    EXPECT_TRUE(waitState(l, tel::AS_INSERVICE));
    // The machine's registration for calls held all along: nothing to redo on its side.
    EXPECT_NO_THROW(l.line->setNotificationsRegistered(true));
    int stateEvents = 0;
    for (const auto& e : l.events.entries())
        if (auto* a = dynamic_cast<tel::ITAddressEvent*>(e.event.get()))
            stateEvents += a->Event() == tel::AE_STATE;
    EXPECT_GE(stateEvents, 3);  // registering, registered, failed, registered
}

TEST(SipRegistrationRecovery, AnUnansweredRefreshStaysAloneInFlightAndItsLateAnswerCounts) {
    Registrar reg;
    auto c = line(reg.socket.port());
    c.retryMinMs = c.retryMaxMs = 30000;  // no retry on the schedule can come within the test
    LineUnderTest l(c, false);
    SipMessage r = reg.expectRegister();
    reg.answer(r, "200 OK", ok(r, 1));  // refreshed after 0.9 s
    l.line->setNotificationsRegistered(true);

    // The registrar is silent past the line's window (1 s): the line is out of service, and
    // what reaches the registrar meanwhile is the refresh and its retransmissions only.
    const SipMessage refresh = reg.expectRegister();
    const auto sentAt = Clock::now();
    EXPECT_TRUE(waitState(l, tel::AS_OUTOFSERVICE));
    SipMessage last = refresh;
    while (const auto m = reg.receiveBefore(sentAt + 2500ms)) {
        last = *m;
        EXPECT_EQ(last.header("CSeq"), refresh.header("CSeq")) << "a second REGISTER in flight";
    }

    // The registrar is back and answers what it received last: the line is registered at once.
    reg.answer(last, "200 OK", ok(last));
    EXPECT_TRUE(waitState(l, tel::AS_INSERVICE, 1000ms))
        << l.line->OutOfServiceReason().toStdString();
}

TEST(SipRegistrationRecovery, TheAddressTheRegistrarSawBecomesTheContact) {
    Registrar reg;
    LineUnderTest l(line(reg.socket.port()), false);
    const SipMessage first = reg.expectRegister();
    const std::string local = first.header("Contact");
    EXPECT_NE(local.find("@127.0.0.1:" + std::to_string(l.port)), std::string::npos) << local;
    reg.answer(first, "200 OK", ok(first), ";received=198.51.100.7;rport=40123");

    const SipMessage moved = reg.expectRegister();
    const std::string contact = moved.header("Contact");
    EXPECT_EQ(contact.find("<sip:5551234@198.51.100.7:40123>;expires=3600"), 0u) << moved.raw;
    // The unreachable local binding is removed in the same request.
    EXPECT_NE(contact.find("<sip:5551234@127.0.0.1:" + std::to_string(l.port) + ">;expires=0"),
              std::string::npos)
        << moved.raw;
    reg.answer(moved, "200 OK", ok(moved), ";received=198.51.100.7;rport=40123");
    EXPECT_TRUE(waitState(l, tel::AS_INSERVICE));
    EXPECT_FALSE(reg.socket.receive(300ms).has_value());  // settled: no third REGISTER
}

TEST(SipRegistrationRecovery, KeepAlivesGoToTheRegistrarWhileRegistered) {
    Registrar reg;
    auto c = line(reg.socket.port());
    c.keepaliveS = 1;
    LineUnderTest l(c, false);
    const SipMessage r = reg.expectRegister();
    reg.answer(r, "200 OK", ok(r));
    uint16_t from = 0;
    const auto first = reg.socket.receive(2500ms, &from);
    EXPECT_EQ(first, std::optional<std::string>("\r\n\r\n"));
    EXPECT_EQ(from, l.port);  // from the SIP socket, whose binding the NAT must keep
    EXPECT_EQ(reg.socket.receive(2500ms), std::optional<std::string>("\r\n\r\n"));
}

}  // namespace
}  // namespace kestrin::siptest
