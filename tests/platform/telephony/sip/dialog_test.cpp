// A call's dialog against a scripted caller on loopback: where our BYE goes, the keys a phone
// sends as INFO, and a 200 that no ACK follows while someone else calls.
#include <gtest/gtest.h>

#include "HandRegistrar.h"
#include "ScriptedCaller.h"
#include "support/SipTestKit.h"

namespace kestrin::siptest {
namespace {

using platform::telephony::sip::LineConfig;

LineConfig quickRings(LineConfig c = {}) {
    c.ringIntervalMs = 300;
    return c;
}

struct Connected {
    std::shared_ptr<tel::Call> call;
    SipMessage ok;  // the line's 200
};

// Rings the line from `caller`, has the machine answer and, unless told not to, acknowledges.
Connected connect(LineUnderTest& line, ScriptedCaller& caller, bool acknowledge = true,
                  const std::string& callId = "scripted-1@127.0.0.1") {
    const size_t before = line.events.size();
    auto ringing = caller.ring(callId);
    EXPECT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "no answer");
    EXPECT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION, before), 0);
    Connected c{line.events.lastCall(), {}};
    c.call->Answer();
    auto ok = caller.answered(acknowledge);
    EXPECT_TRUE(ok) << "no 200";
    c.ok = ok.value_or(SipMessage{});
    return c;
}

// The next BYE that reaches `peer` within `timeout`.
std::optional<SipMessage> byeAt(const UdpPeer& peer, std::chrono::milliseconds timeout = 2000ms) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        auto m = peer.receiveSip(std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now()));
        if (!m) return m;
        if (m->method == "BYE") return m;
    }
    return std::nullopt;
}

// The index of the event that puts `call` in `state`, or -1 if none comes within `timeout`.
int stateEvent(EventLog& events, const std::shared_ptr<tel::Call>& call, tel::CALL_STATE state,
               std::chrono::milliseconds timeout = 2000ms) {
    return events.waitFor(
        [&](const EventLog::Entry& e) {
            auto* ev = dynamic_cast<tel::ITCallStateEvent*>(e.event.get());
            return ev && ev->State() == state && ev->Call() == call;
        },
        0, timeout);
}

std::string digits(EventLog& events) {
    std::string d;
    for (auto& e : events.entries())
        if (auto* ev = dynamic_cast<tel::ITDigitDetectionEvent*>(e.event.get()))
            d += char(ev->Digit());
    return d;
}

TEST(SipDialog, OurByeGoesWhereADirectCallersRequestsComeFrom) {
    enum Where { Source, Proxy };
    struct Case {
        const char* what;
        bool recordRouted;
        Where bye;
    } cases[] = {
        {"behind NAT, calling the line itself", false, Source},
        {"behind NAT, through a proxy that stays in the route", true, Proxy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineUnderTest line(quickRings());
        ScriptedCaller caller(line.port);
        UdpPeer lan, proxy;  // the private address its Contact names; a proxy
        caller.behindNat("127.0.0.1:" + std::to_string(lan.port()));
        if (c.recordRouted)
            caller.inviteHeaders =
                "Record-Route: <sip:127.0.0.1:" + std::to_string(proxy.port()) + ";lr>\r\n";
        auto call = connect(line, caller).call;
        call->Disconnect(tel::DC_NORMAL);
        const UdpPeer& expected = c.bye == Source ? caller.sip : proxy;
        auto bye = byeAt(expected);
        ASSERT_TRUE(bye) << "no BYE where it belongs";
        EXPECT_FALSE(lan.receive(0ms)) << "something went to the private address";
    }
}

TEST(SipDialog, ACallThroughTheRegistrarKeepsItsRouteADirectOneGoesToItsSource) {
    Registrar registrar;  // on 127.0.0.1: every call from there comes through it
    LineConfig c = quickRings();
    c.registrar = QString("sip:127.0.0.1:%1").arg(registrar.socket.port());
    c.user = c.authUser = "5551234";
    c.password = "pw";
    c.acceptDirect = true;
    LineUnderTest line(c, false);
    const SipMessage reg = registrar.expectRegister();
    registrar.answer(reg, "200 OK", "Contact: " + reg.header("Contact") + ";expires=600\r\n");
    line.line->setNotificationsRegistered(true);

    struct Case {
        const char* what;
        const char* address;
        bool toContact;
    } cases[] = {{"from the registrar's address", "127.0.0.1", true},
                 {"from a phone behind NAT, direct", "127.0.0.2", false}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedCaller caller(line.port, "5551234", k.address);
        UdpPeer contact(k.address);
        caller.behindNat(std::string(k.address) + ":" + std::to_string(contact.port()));
        auto call = connect(line, caller, true, "provider-" + std::to_string(++n)).call;
        call->Disconnect(tel::DC_NORMAL);
        EXPECT_TRUE(byeAt(k.toContact ? contact : caller.sip)) << "no BYE where it belongs";
    }
}

class SipDialogKeys : public ::testing::Test {
  protected:
    SipDialogKeys() : line(quickRings()), caller(line.port) {}

    // Sends one INFO; its status.
    int info(const std::string& type, const std::string& body) {
        auto answer = caller.info(type, body);
        return answer ? answer->status : 0;
    }

    LineUnderTest line;
    ScriptedCaller caller;
};

TEST_F(SipDialogKeys, InfoKeysAreTheLinesDigitsOnceAndBadBodiesAreRefused) {
    const Connected c = connect(line, caller, false);
    EXPECT_NE(c.ok.header("Allow").find("INFO"), std::string::npos) << c.ok.raw;
    // Before the ACK the call is not established: no keys yet, as none come in its media.
    c.call->DetectDigits(tel::LINEDIGITMODE_DTMF);
    EXPECT_EQ(info("application/dtmf-relay", "Signal=1\r\nDuration=160\r\n"), 200);
    caller.ack();

    struct Case {
        const char* type;
        const char* body;
        int status;
        const char* digitsAfter;
    } cases[] = {
        {"application/dtmf-relay", "Signal=5\r\nDuration=160\r\n", 200, "5"},
        {"application/dtmf", "#", 200, "5#"},
        {"application/dtmf-relay", "Signal=10\r\nDuration=250\r\n", 200, "5#*"},
        {"application/dtmf", "D\r\n", 200, "5#*D"},
        {"application/dtmf-relay", "Signal=Q\r\nDuration=160\r\n", 400, "5#*D"},
        {"application/dtmf", "55", 400, "5#*D"},
        {"text/plain", "5", 415, "5#*D"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body);
        EXPECT_EQ(info(k.type, k.body), k.status);
        // A key's event is raised before the INFO is answered.
        EXPECT_EQ(digits(line.events), k.digitsAfter);
    }
}

TEST_F(SipDialogKeys, AKeySentAsInfoAndAsATelephoneEventCountsOnce) {
    const Connected c = connect(line, caller);
    c.call->DetectDigits(tel::LINEDIGITMODE_DTMF);
    caller.audio(caller.media, 3, 0x1111);
    // Two presses of 5, each sent both ways, in both orders; then a 9 sent only in the media.
    ASSERT_EQ(info("application/dtmf-relay", "Signal=5\r\nDuration=160\r\n"), 200);
    caller.key(caller.media, 5, 0x1111);
    caller.key(caller.media, 5, 0x1111);
    ASSERT_EQ(info("application/dtmf", "5"), 200);
    caller.key(caller.media, 9, 0x1111);
    EXPECT_GE(line.events.waitFor([](const EventLog::Entry& e) {
        auto* d = dynamic_cast<tel::ITDigitDetectionEvent*>(e.event.get());
        return d && d->Digit() == '9';
    }),
              0);
    EXPECT_EQ(digits(line.events), "559");
}

// Who calls while the machine's 200 waits for its ACK.
TEST(SipDialog, AnAnswerNeverAcknowledgedEndsWhenSomeoneElseCalls) {
    struct Case {
        const char* what;
        bool acknowledged;
        bool sameSource;
        bool ended;
    } cases[] = {
        {"unacknowledged, another caller", false, false, true},
        {"unacknowledged, the same source again", false, true, false},
        {"acknowledged, another caller", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineUnderTest line(quickRings());
        ScriptedCaller first(line.port), other(line.port, "5550002", "127.0.0.2");
        auto call = connect(line, first, c.acknowledged).call;

        ScriptedCaller& second = c.sameSource ? first : other;
        const size_t before = line.events.size();
        auto ringing = second.ring("second@127.0.0.2");
        ASSERT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "no answer");
        const int offered = line.events.waitKind(tel::TE_CALLNOTIFICATION, before);
        ASSERT_GE(offered, 0);
        ASSERT_NE(line.events.lastCall(), call);
        if (!c.ended) {
            // It would have ended before the new call was offered.
            EXPECT_LT(stateEvent(line.events, call, tel::CS_DISCONNECTED, 0ms), 0);
            EXPECT_EQ(call->CallState(), tel::CS_CONNECTED);
            continue;
        }
        // The machine sees the first call end, then the new one offered.
        const int ended = stateEvent(line.events, call, tel::CS_DISCONNECTED, 0ms);
        EXPECT_GE(ended, 0);
        EXPECT_LT(ended, offered);
        EXPECT_EQ(line.line->Calls()->Count(), 1);
        // Its session is over: should the ACK come after all, the BYE follows it.
        first.ack();
        EXPECT_TRUE(byeAt(first.sip)) << "the first caller was never hung up";
    }
}

}  // namespace
}  // namespace kestrin::siptest
