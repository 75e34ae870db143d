// A line that listens on every interface (0.0.0.0 or [::]) names a real address of ours in its
// Contact, its answers and its SDP: a peer cannot reach 0.0.0.0.
#include <gtest/gtest.h>

#include "HandRegistrar.h"

namespace kestrin::siptest {
namespace {

TEST(SipListenAny, RegistersAndAnswersWithARealAddress) {
    Registrar reg;
    platform::telephony::sip::LineConfig c;
    c.registrar = QString("sip:127.0.0.1:%1").arg(reg.socket.port());
    c.user = "5551234";
    c.acceptDirect = true;  // the caller is not the registrar
    LineUnderTest l(c, false, "0.0.0.0");
    const SipMessage r = reg.expectRegister();
    const std::string contact = r.header("Contact");
    EXPECT_EQ(contact.find("0.0.0.0"), std::string::npos) << contact;
    EXPECT_NE(contact.find("@127.0.0.1:" + std::to_string(l.port)), std::string::npos) << contact;
    reg.answer(r, "200 OK", "Contact: " + contact + "\r\n");
    l.line->setNotificationsRegistered(true);

    UdpPeer caller;
    Invite inv;
    caller.send(inv.text(caller.port(), l.port), l.port);
    std::optional<SipMessage> answer;
    for (int i = 0; i < 5 && (!answer || answer->status < 180); ++i) answer = caller.receiveSip();
    ASSERT_TRUE(answer && answer->status == 180) << (answer ? answer->raw : "no answer");
    EXPECT_EQ(answer->raw.find("0.0.0.0"), std::string::npos) << answer->raw;
    ASSERT_GE(l.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
    auto call = l.events.lastCall();
    ASSERT_TRUE(call);
    call->Answer();
    std::optional<SipMessage> ok;
    for (int i = 0; i < 5 && (!ok || ok->status != 200); ++i) ok = caller.receiveSip();
    ASSERT_TRUE(ok && ok->status == 200) << (ok ? ok->raw : "nothing");
    EXPECT_EQ(ok->raw.find("0.0.0.0"), std::string::npos) << ok->raw;  // Contact and SDP
    EXPECT_NE(ok->body.find("c=IN IP4 127.0.0.1"), std::string::npos) << ok->body;
}

TEST(SipListenAny, TheIpv6AnyAddressListensToo) {
    LineUnderTest l({}, false, "::");
    EXPECT_NO_THROW(l.line->setNotificationsRegistered(true));
    EXPECT_EQ(l.line->State(), tel::AS_INSERVICE);
}

}  // namespace
}  // namespace kestrin::siptest
