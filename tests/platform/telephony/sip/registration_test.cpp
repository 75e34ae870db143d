// Registration with a registrar played by hand over UDP loopback: digest authentication, a
// refusal the machine can show, and the registration removed at shutdown.
#include <gtest/gtest.h>

#include <thread>

#include "HandRegistrar.h"
#include "platform/Error.h"
#include "platform/telephony/NotInService.h"

namespace kestrin::siptest {
namespace {

platform::telephony::sip::LineConfig registered(uint16_t registrarPort) {
    platform::telephony::sip::LineConfig c;
    c.registrar = QString("sip:127.0.0.1:%1").arg(registrarPort);
    c.user = "5551234";
    c.authUser = "auth-5551234";
    c.password = "pw-secret";
    c.expires = 600;
    return c;
}

TEST(SipRegistration, AuthenticatesWithDigestAndUnregistersAtShutdown) {
    Registrar reg;
    LineUnderTest line(registered(reg.socket.port()), false);

    const SipMessage first = reg.expectRegister();
    EXPECT_NE(first.header("To").find("sip:5551234@127.0.0.1"), std::string::npos);
    EXPECT_TRUE(first.header("Authorization").empty());
    reg.answer(
        first, "401 Unauthorized",
        "WWW-Authenticate: Digest realm=\"kestrin.test\", nonce=\"n0nce\", algorithm=MD5\r\n");

    const SipMessage second = reg.expectRegister();
    const std::string auth = second.header("Authorization");
    ASSERT_FALSE(auth.empty()) << second.raw;
    EXPECT_EQ(param(auth, "username"), "auth-5551234");
    const std::string uri = param(auth, "uri");
    const std::string ha1 = md5("auth-5551234:kestrin.test:pw-secret");
    EXPECT_EQ(param(auth, "response"), md5(ha1 + ":n0nce:" + md5("REGISTER:" + uri)));
    EXPECT_EQ(second.raw.find("pw-secret"), std::string::npos);
    reg.answer(second, "200 OK", "Contact: " + second.header("Contact") + ";expires=600\r\n");

    EXPECT_NO_THROW(line.line->setNotificationsRegistered(true));

    line.provider->shutdown();
    const SipMessage last = reg.expectRegister();
    const bool expiresZero = last.header("Expires") == "0" ||
                             last.header("Contact").find("expires=0") != std::string::npos;
    EXPECT_TRUE(expiresZero) << last.raw;
}

TEST(SipRegistration, RegisteringAgainWaitsForTheRemovalStillInFlight) {
    Registrar reg;
    LineUnderTest line(registered(reg.socket.port()), false);
    const SipMessage first = reg.expectRegister();
    reg.answer(first, "200 OK", "Contact: " + first.header("Contact") + "\r\n");
    EXPECT_NO_THROW(line.line->setNotificationsRegistered(true));

    // Switched off and on again before the registrar has answered the binding's removal.
    line.provider->shutdown();
    const SipMessage removal = reg.expectRegister();
    line.provider->initialize(line.events);
    const auto id = [](const SipMessage& m) {
        return m.header("Call-ID") + " " + m.header("CSeq");
    };
    SipMessage last = removal;
    const auto until = std::chrono::steady_clock::now() + 1600ms;
    while (const auto m = reg.receiveBefore(until)) {
        last = *m;
        EXPECT_EQ(id(last), id(removal)) << "a REGISTER beside the removal";
    }

    // Once the removal is answered, the line registers anew.
    reg.answer(last, "200 OK");
    const SipMessage again = reg.expectRegister();
    EXPECT_NE(id(again), id(removal));
    EXPECT_NE(again.header("Contact").find("expires=600"), std::string::npos) << again.raw;
    reg.answer(again, "200 OK", "Contact: " + again.header("Contact") + "\r\n");
    EXPECT_NO_THROW(line.line->setNotificationsRegistered(true));
}

// A line whose registration window is one second instead of five.
platform::telephony::sip::LineConfig quick(uint16_t registrarPort) {
    auto c = registered(registrarPort);
    c.registrationTimeoutMs = 1000;
    return c;
}

TEST(SipRegistration, ARegistrarThatAnswersWithinTheWindowIsWaitedFor) {
    Registrar reg;
    LineUnderTest line(quick(reg.socket.port()), false);
    std::thread registrar([&] {
        const SipMessage first = reg.expectRegister();
        std::this_thread::sleep_for(100ms);
        reg.answer(first, "401 Unauthorized",
                   "WWW-Authenticate: Digest realm=\"kestrin.test\", nonce=\"n1\"\r\n");
        const SipMessage second = reg.expectRegister();
        reg.answer(second, "200 OK", "Contact: " + second.header("Contact") + ";expires=600\r\n");
    });
    EXPECT_NO_THROW(line.line->setNotificationsRegistered(true));
    registrar.join();
}

TEST(SipRegistration, ASilentRegistrarFailsAtTheEndOfTheWindowAndCountsWhenItAnswers) {
    Registrar reg;
    auto c = quick(reg.socket.port());
    c.retryMinMs = 300;
    LineUnderTest line(c, false);
    reg.expectRegister();  // left unanswered
    const auto start = std::chrono::steady_clock::now();
    try {
        line.line->setNotificationsRegistered(true);
        ADD_FAILURE() << "registering for calls succeeded without the registrar";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().contains("no answer within 1 s"))
            << e.description().toStdString();
        // Registered for calls all the same: the machine keeps its registration.
        EXPECT_TRUE(dynamic_cast<const tel::NotInService*>(&e));
    }
    // The line's window, not the default 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(line.line->State(), tel::AS_OUTOFSERVICE);

    // The line keeps trying on its own (the first REGISTER is still being resent: the stack
    // gives up on it only after 32 s); when the registrar answers, calls are taken.
    const SipMessage again = reg.expectRegister();
    reg.answer(again, "200 OK", "Contact: " + again.header("Contact") + ";expires=600\r\n");
    EXPECT_GE(line.events.waitFor(
                  [&](const EventLog::Entry&) { return line.line->State() == tel::AS_INSERVICE; }),
              0);
    // The call comes in without the machine registering again (it has nothing to redo).
    UdpPeer caller;
    caller.send(Invite{}.text(caller.port(), line.port), line.port);
    EXPECT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION, 0, 3000ms), 0)
        << "the line turned the caller away";
}

TEST(SipRegistration, ALineThatCannotListenIsNotRegisteredForCalls) {
    Registrar reg;
    LineUnderTest line(quick(reg.socket.port()), false, "192.0.2.1");  // no address of ours
    try {
        line.line->setNotificationsRegistered(true);
        ADD_FAILURE() << "registered for calls on a line that cannot listen";
    } catch (const platform::Error& e) {
        EXPECT_FALSE(dynamic_cast<const tel::NotInService*>(&e)) << e.description().toStdString();
    }
}

TEST(SipRegistration, ARefusalFailsTheRegistrationForCallsWithoutThePassword) {
    Registrar reg;
    LineUnderTest line(registered(reg.socket.port()), false);
    reg.answer(reg.expectRegister(), "403 Forbidden");
    try {
        line.line->setNotificationsRegistered(true);
        ADD_FAILURE() << "registering for calls succeeded";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().contains("403")) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains("pw-secret"));
    }
}

}  // namespace
}  // namespace kestrin::siptest
