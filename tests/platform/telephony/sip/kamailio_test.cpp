// Registration and calls through a real registrar: Debian's kamailio (registrar, usrloc and
// auth modules, digest authentication), started by each test on loopback inside the test
// program's own network namespace, with a configuration the test writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "support/Kamailio.h"
#include "support/LogCapture.h"
#include "support/SipTestKit.h"
#include "support/VirtualDisplay.h"

namespace kestrin::siptest {

bool networkIsolated();

namespace {

platform::telephony::sip::LineConfig provider(const Kamailio& k) {
    platform::telephony::sip::LineConfig c;
    c.name = "Provider";
    c.registrar = k.registrar();
    c.user = "5551234";
    c.authUser = "5551234";
    c.password = "pw-secret";
    c.registrationTimeoutMs = 500;
    c.retryMinMs = c.retryMaxMs = 1000;
    c.keepaliveS = 0;
    return c;
}

bool waitState(LineUnderTest& l, tel::ADDRESS_STATE s, std::chrono::milliseconds t = 8000ms) {
    const auto until = Clock::now() + t;
    while (Clock::now() < until) {
        if (l.line->State() == s) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string aor(const Kamailio& k) {
    return "sip:5551234@127.0.0.1:" + std::to_string(k.port());
}

class SipKamailio : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!networkIsolated()) GTEST_SKIP() << "not root: no network namespace for kamailio";
        if (kamailioBinary().isEmpty()) GTEST_SKIP() << "kamailio is not installed";
    }
};

// A caller's INVITE through the proxy reaches the line; the number of call notifications.
int callThrough(const Kamailio& k, LineUnderTest& l, UdpPeer& caller, const std::string& callId) {
    Invite media;
    const size_t before = l.events.size();
    caller.send(k.request("INVITE", aor(k), caller.port(), media.sdp(), callId), k.port());
    return l.events.waitKind(tel::TE_CALLNOTIFICATION, before, 3000ms) >= 0;
}

TEST_F(SipKamailio, RegistersRefreshesAndRoutesACallWhoseByeGoesThroughTheProxy) {
    Kamailio k("pw-secret", 2);  // a binding lasts 2 s: refreshed every 1.8 s
    k.start();
    LineUnderTest l(provider(k), false);
    ASSERT_NO_THROW(l.line->setNotificationsRegistered(true));
    // The first refresh is due 1.8 s after the registration.
    const auto until = Clock::now() + 10s;
    while (k.registersWithCredentials() < 2 && Clock::now() < until)
        std::this_thread::sleep_for(50ms);
    EXPECT_GE(k.registersWithCredentials(), 2) << k.log().toStdString();
    EXPECT_EQ(l.line->State(), tel::AS_INSERVICE);

    UdpPeer caller;
    ASSERT_TRUE(callThrough(k, l, caller, "routed-1"));
    auto ringing = caller.receiveSip(3000ms);
    ASSERT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "nothing");
    auto call = l.events.lastCall();
    call->Answer();
    std::optional<SipMessage> ok;
    for (int i = 0; i < 5 && (!ok || ok->status != 200); ++i) ok = caller.receiveSip(3000ms);
    ASSERT_TRUE(ok && ok->status == 200);
    const std::string recordRoute = ok->header("Record-Route");
    ASSERT_NE(recordRoute.find(std::to_string(k.port())), std::string::npos) << ok->raw;
    std::string contact = ok->header("Contact");
    contact = contact.substr(contact.find('<') + 1, contact.find('>') - contact.find('<') - 1);
    caller.send("ACK " + contact +
                    " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(caller.port()) +
                    ";branch=z9hG4bK-ack;rport\r\nRoute: " + recordRoute +
                    "\r\nMax-Forwards: 70\r\nFrom: \"Alice\" <sip:alice@127.0.0.1>;tag=a1\r\nTo: " +
                    ok->header("To") +
                    "\r\nCall-ID: routed-1\r\nCSeq: 1 ACK\r\n"
                    "Content-Length: 0\r\n\r\n",
                k.port());
    ASSERT_GE(l.events.waitState(tel::CS_CONNECTED), 0);

    // The machine hangs up: the BYE follows the route set, so it reaches us from the proxy.
    call->Disconnect(tel::DC_NORMAL);
    uint16_t from = 0;
    std::optional<SipMessage> bye;
    for (int i = 0; i < 5 && (!bye || bye->method != "BYE"); ++i) {
        auto d = caller.receive(3000ms, &from);
        if (d) bye = SipMessage::parse(*d);
    }
    ASSERT_TRUE(bye && bye->method == "BYE");
    EXPECT_EQ(from, k.port());
    const auto& vias = bye->headers["via"];
    ASSERT_EQ(vias.size(), 2u) << bye->raw;
    EXPECT_NE(vias[0].find(":" + std::to_string(k.port())), std::string::npos) << bye->raw;
}

TEST_F(SipKamailio, AWrongPasswordIsTriedOnceAndTheReasonShown) {
    Kamailio k("the-right-one");
    k.start();
    auto c = provider(k);
    c.registrationTimeoutMs = 2000;
    c.retryMinMs = c.retryMaxMs = 60000;
    LineUnderTest l(c, false);
    try {
        l.line->setNotificationsRegistered(true);
        ADD_FAILURE() << "registered with a wrong password";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().contains("401 Unauthorized")) << e.description().toStdString();
    }
    EXPECT_EQ(l.line->OutOfServiceReason(), "401 Unauthorized");
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(k.registersWithCredentials(), 1) << k.log().toStdString();
}

TEST_F(SipKamailio, AWrongPasswordIsSentOncePerAttempt) {
    Kamailio k("the-right-one");
    k.start();
    auto c = provider(k);
    c.retryMinMs = c.retryMaxMs = 300;
    LineUnderTest l(c, false);
    std::vector<bool> seen;
    const auto until = Clock::now() + 20s;
    while (Clock::now() < until && (seen = k.registersCarryingCredentials()).size() < 8)
        std::this_thread::sleep_for(50ms);
    ASSERT_GE(seen.size(), 8u) << k.log().toStdString();
    seen.resize(8);
    // Each attempt asks without credentials, is challenged, and tries the password once.
    const std::vector<bool> perAttempt{false, true, false, true, false, true, false, true};
    EXPECT_EQ(seen, perAttempt) << k.log().toStdString();
}

TEST_F(SipKamailio, ARegistrarDownAtSwitchOnIsRegisteredWithOnceItComesUp) {
    Kamailio k;
    LineUnderTest l(provider(k), false);
    try {
        l.line->setNotificationsRegistered(true);
        ADD_FAILURE() << "registered without a registrar";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().contains("no answer within 0.5 s"))
            << e.description().toStdString();
    }
    k.start();
    ASSERT_TRUE(waitState(l, tel::AS_INSERVICE)) << l.line->OutOfServiceReason().toStdString();
    // The registration for calls held: the call comes in with nothing more to do.
    UdpPeer caller;
    EXPECT_TRUE(callThrough(k, l, caller, "later-1"));
}

TEST_F(SipKamailio, ARefreshThatFailsIsRetriedUntilTheRegistrarIsBack) {
    auto k = std::make_unique<Kamailio>("pw-secret", 2);
    k->start();
    auto c = provider(*k);
    // Only the refresh still in flight can find the registrar back within the test.
    c.retryMinMs = c.retryMaxMs = 60000;
    LineUnderTest l(c, false);
    ASSERT_NO_THROW(l.line->setNotificationsRegistered(true));
    k->stop();
    ASSERT_TRUE(waitState(l, tel::AS_OUTOFSERVICE));
    EXPECT_EQ(l.line->OutOfServiceReason(), "no answer within 0.5 s");
    k->start();  // the same port: the line's registrar is back
    ASSERT_TRUE(waitState(l, tel::AS_INSERVICE)) << l.line->OutOfServiceReason().toStdString();
    // The machine's registration for calls held throughout: calls come straight in again.
    UdpPeer caller;
    EXPECT_TRUE(callThrough(*k, l, caller, "back-1"));
}

TEST_F(SipKamailio, ALineOnTheIpv6AnyAddressRegistersWithAnIpv4RegistrarAndTakesItsCalls) {
    Kamailio k;
    k.start();
    LineUnderTest l(provider(k), false, "::");
    ASSERT_NO_THROW(l.line->setNotificationsRegistered(true));
    UdpPeer caller;
    EXPECT_TRUE(callThrough(k, l, caller, "dual-1"));
}

TEST_F(SipKamailio, ADirectInviteToAProviderLineIsRefused) {
    Kamailio k;
    k.start();
    LineUnderTest l(provider(k), false);
    ASSERT_NO_THROW(l.line->setNotificationsRegistered(true));
    UdpPeer stranger("127.0.0.2");
    Invite inv;
    std::string text = inv.text(stranger.port(), l.port);
    const std::string via = "Via: SIP/2.0/UDP 127.0.0.1:";
    text.replace(text.find(via), via.size(), "Via: SIP/2.0/UDP 127.0.0.2:");
    stranger.send(text, l.port);
    auto answer = stranger.receiveSip(2000ms);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 403);
    EXPECT_EQ(l.events.count(tel::TE_CALLNOTIFICATION), 0);
}

// A provider over TLS: kamailio with a certificate from the test's own CA, for its address.
class SipKamailioTls : public SipKamailio {
  protected:
    void SetUp() override {
        SipKamailio::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(ca.ok() && ca.issue("server", "IP:127.0.0.1")) << ca.log().toStdString();
    }
    TlsListen server() const { return {ca.path("server.crt"), ca.path("server.key")}; }
    platform::telephony::sip::LineConfig overTls(const Kamailio& k) const {
        auto c = provider(k);
        c.registrar = QStringLiteral("sips:127.0.0.1:%1").arg(k.tlsPort());
        c.transport = platform::telephony::sip::SipTransport::Tls;
        c.tlsCa = ca.caFile();
        c.registrationTimeoutMs = 3000;
        return c;
    }
    TestCa ca;
};

TEST_F(SipKamailioTls, RegistersOverTlsAndTakesACallOverTheSameConnection) {
    Kamailio k("pw-secret", 3600, server());
    k.start();
    LineUnderTest l(overTls(k), false);
    ASSERT_NO_THROW(l.line->setNotificationsRegistered(true)) << k.log().toStdString();
    EXPECT_EQ(l.line->State(), tel::AS_INSERVICE);
    EXPECT_GE(k.registersWithCredentials(), 1);

    UdpPeer caller;
    ASSERT_TRUE(callThrough(k, l, caller, "tls-1")) << k.log().toStdString();
    std::optional<SipMessage> ringing;
    for (int i = 0; i < 5 && (!ringing || ringing->status != 180); ++i)
        ringing = caller.receiveSip(3000ms);
    ASSERT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "nothing");
    l.events.lastCall()->Answer();
    std::optional<SipMessage> ok;
    for (int i = 0; i < 5 && (!ok || ok->status != 200); ++i) ok = caller.receiveSip(3000ms);
    ASSERT_TRUE(ok && ok->status == 200);
    // Kamailio reaches the line over the connection the line opened: the Contact names it.
    const std::string contactHeader = ok->header("Contact");
    EXPECT_NE(contactHeader.find(";transport=tls"), std::string::npos) << ok->raw;
    const std::string contact = contactHeader.substr(
        contactHeader.find('<') + 1, contactHeader.find('>') - contactHeader.find('<') - 1);
    caller.send("ACK " + contact +
                    " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + std::to_string(caller.port()) +
                    ";branch=z9hG4bK-ack;rport\r\nRoute: " + ok->header("Record-Route") +
                    "\r\nMax-Forwards: 70\r\nFrom: \"Alice\" <sip:alice@127.0.0.1>;tag=a1\r\nTo: " +
                    ok->header("To") +
                    "\r\nCall-ID: tls-1\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n",
                k.port());
    EXPECT_GE(l.events.waitState(tel::CS_CONNECTED), 0) << k.log().toStdString();
}

TEST_F(SipKamailioTls, ACertificateThatFailsTheCheckIsRefusedWithTheReason) {
    TestCa other;
    ASSERT_TRUE(other.ok() && ca.issue("elsewhere", "IP:127.0.0.2")) << ca.log().toStdString();
    struct Case {
        TlsListen server;
        QString trusted;
        const char* why;
    } cases[] = {
        {server(), other.caFile(), "unable to get local issuer certificate"},
        {{ca.path("elsewhere.crt"), ca.path("elsewhere.key")}, ca.caFile(), "IP address mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Kamailio k("pw-secret", 3600, c.server);
        k.start();
        auto config = overTls(k);
        config.tlsCa = c.trusted;
        config.retryMinMs = config.retryMaxMs = 60000;
        LineUnderTest l(config, false);
        try {
            l.line->setNotificationsRegistered(true);
            ADD_FAILURE() << "registered with a certificate that fails the check";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.description().contains("certificate not trusted"))
                << e.description().toStdString();
        }
        const QString reason = l.line->OutOfServiceReason();
        EXPECT_TRUE(reason.startsWith("certificate not trusted: ")) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.why)) << reason.toStdString();
        EXPECT_FALSE(k.log().contains("REGISTER with")) << "a REGISTER went over the connection";
    }
}

// What tells the line is the connection's close: the stack reports it to whoever watches the
// connection the line registered over, and the line watches it whatever `keepalive` says. With
// keepalive=0 the stack's own CRLF keep-alives come every two minutes, none within the test, and
// the binding lasts an hour: nothing else sends the new REGISTER.
TEST_F(SipKamailioTls, AConnectionTheRegistrarDropsIsOpenedAgainAndTheLineRegisters) {
    auto k = std::make_unique<Kamailio>("pw-secret", 3600, server());
    k->start();
    auto c = overTls(*k);
    c.keepaliveS = 0;
    LineUnderTest l(c, false);
    ASSERT_NO_THROW(l.line->setNotificationsRegistered(true)) << k->log().toStdString();
    test::LogCapture log;
    k->stop();  // closes its connections, and forgets the binding
    ASSERT_TRUE(waitState(l, tel::AS_OUTOFSERVICE)) << "the line did not see the connection go";
    EXPECT_TRUE(log.waitFor("the connection to the registrar was lost", 3s)) << log.lines();
    k->start();
    ASSERT_TRUE(waitState(l, tel::AS_INSERVICE)) << l.line->OutOfServiceReason().toStdString();
    UdpPeer caller;
    EXPECT_TRUE(callThrough(*k, l, caller, "again-1")) << k->log().toStdString();
}

// A registrar that falls silent closes nothing: only the keep-alive that gets no answer finds
// it. The stack sends it 16 to 20 s after the registration (20 s being its least) and gives up on
// the connection 10 s later; then the line registers again, and gets through once the registrar
// answers again. Real time: about half a minute.
TEST_F(SipKamailioTls, ARegistrarThatFallsSilentIsFoundByTheKeepAliveAndRegisteredWithAgain) {
    Kamailio k("pw-secret", 3600, server());
    k.start();
    auto c = overTls(k);
    c.keepaliveS = 20;
    LineUnderTest l(c, false);
    ASSERT_NO_THROW(l.line->setNotificationsRegistered(true)) << k.log().toStdString();
    test::LogCapture log;
    k.pause();
    const bool noticed = waitState(l, tel::AS_OUTOFSERVICE, 45000ms);
    k.resume();
    ASSERT_TRUE(noticed) << "the line did not find the silent registrar";
    EXPECT_TRUE(log.contains("the connection to the registrar was lost: Connection timed out"))
        << log.lines();
    ASSERT_TRUE(waitState(l, tel::AS_INSERVICE, 20000ms))
        << l.line->OutOfServiceReason().toStdString();
}

TEST_F(SipKamailio, RegistersOverTcpWhenTheRegistrarAsksForIt) {
    TestCa ca;
    ASSERT_TRUE(ca.ok() && ca.issue("server", "IP:127.0.0.1"));
    Kamailio k("pw-secret", 3600, TlsListen{ca.path("server.crt"), ca.path("server.key")});
    k.start();
    auto c = provider(k);
    c.registrar += ";transport=tcp";
    c.transport = platform::telephony::sip::SipTransport::Tcp;
    c.registrationTimeoutMs = 3000;
    LineUnderTest l(c, false);
    ASSERT_NO_THROW(l.line->setNotificationsRegistered(true)) << k.log().toStdString();
    UdpPeer caller;
    EXPECT_TRUE(callThrough(k, l, caller, "tcp-1")) << k.log().toStdString();
}

#ifdef KESTRIN_BINARY
// The real program with one provider line (`line` holds its keys after the listen address),
// chosen in the settings and switched on at start, on the given Qt platform; its folders live as
// long as the object.
struct Program {
    QTemporaryDir home, config, runtime;
    QProcess kestrin;

    void start(uint16_t linePort, const QString& line, const QString& platform,
               const QString& display = {}) {
        QDir().mkpath(config.filePath("Kestrin"));
        QFile lines(config.filePath("Kestrin/lines.ini"));
        ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
        lines.write(QStringLiteral("[provider]\nname=Provider\nlisten=127.0.0.1:%1\n%2")
                        .arg(linePort)
                        .arg(line)
                        .toUtf8());
        lines.close();
        QFile settings(config.filePath("Kestrin/Kestrin.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Settings]\nCard=Provider\n");
        settings.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        // Under the sanitizers the sound library's device plug-ins leave allocations the leak
        // checker reports in place of the exit status these tests are about.
        const QString asan = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0");
        kestrin.setProcessEnvironment(env);
        kestrin.setProcessChannelMode(QProcess::MergedChannels);
        kestrin.start(KESTRIN_BINARY, {"--home", home.path(), "--switch-on"});
        ASSERT_TRUE(kestrin.waitForStarted(5000));
    }
};

TEST_F(SipKamailio, SigtermUnregistersTheLine) {
    Kamailio k;
    k.start();
    Program program;
    QProcess& kestrin = program.kestrin;
    ASSERT_NO_FATAL_FAILURE(program.start(
        freePort(),
        QStringLiteral("registrar=%1\nuser=5551234\npassword=pw-secret\nkeepalive=0\n")
            .arg(k.registrar()),
        "offscreen"));

    int status = 404;
    for (int i = 0; i < 50 && status == 404; ++i) {
        std::this_thread::sleep_for(100ms);
        status = k.probeBinding(aor(k));
    }
    EXPECT_EQ(status, 200) << "the machine, switched on, answers OPTIONS through the proxy";

    ::kill(static_cast<pid_t>(kestrin.processId()), SIGTERM);
    ASSERT_TRUE(kestrin.waitForFinished(5000)) << kestrin.readAll().toStdString();
    EXPECT_EQ(kestrin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kestrin.exitCode(), 0) << kestrin.readAll().toStdString();
    EXPECT_EQ(k.probeBinding(aor(k)), 404) << "the binding outlived the program";
}

// At login, --switch-on may come before the network: the registrar does not answer, and on a
// real display the box that says so stays open until the owner comes back. The machine is on
// all the same: once the registrar is up and holds the line, the line takes calls, box or no
// box.
TEST_F(SipKamailio, ASwitchOnBeforeTheRegistrarIsUpTakesCallsWhileItsBoxIsOpen) {
#if defined(__SANITIZE_THREAD__)
    // On a real display Qt hands events between its own threads and those of libxcb and glib,
    // none of them built for the sanitizer, which then reports their hand-overs as races. The
    // line's threads are checked in-process by the other cases.
    GTEST_SKIP() << "the X libraries are not built for ThreadSanitizer";
#endif
    test::VirtualDisplay display;
    if (display.name().isEmpty()) GTEST_SKIP() << display.problem();
    Kamailio k;  // not yet started
    // Nothing holds kamailio's port before it starts: the line must not take it.
    uint16_t linePort = freePort();
    while (linePort == k.port()) linePort = freePort();
    Program program;
    QProcess& kestrin = program.kestrin;
    ASSERT_NO_FATAL_FAILURE(
        program.start(linePort,
                      QStringLiteral("registrar=%1\nuser=5551234\npassword=pw-secret\n"
                                     "keepalive=0\nregistration_timeout=0.5\nretry_interval=1-1\n")
                          .arg(k.registrar()),
                      "xcb", display.name()));

    // The first registration fails (the program says so on standard error too): the box is up.
    QByteArray output;
    const auto failedBy = Clock::now() + 20s;
    while (!output.contains("is not registered with") && Clock::now() < failedBy &&
           kestrin.state() == QProcess::Running) {
        kestrin.waitForReadyRead(200);
        output += kestrin.readAll();
    }
    output += kestrin.readAll();
    // Seen twice in the whole suite beside a full load, never alone: the program finds no X
    // server where the test's Xvfb has just taken a client. Not what this case is about.
    if (output.contains("could not connect to display"))
        GTEST_SKIP() << "the program could not reach the test's X display: " << output.toStdString()
                     << "\n"
                     << display.report();
    ASSERT_TRUE(output.contains("is not registered with")) << output.toStdString();
    EXPECT_FALSE(output.contains("Registering for receiving calls failed"))
        << "a box on the display, not on standard error";

    k.start();
    // 404: kamailio holds no binding yet; 480: the line is registered but the machine counts
    // as off; 200: the machine takes calls.
    int status = 0;
    const auto answeredBy = Clock::now() + 20s;
    while (status != 200 && Clock::now() < answeredBy) {
        std::this_thread::sleep_for(100ms);
        status = k.probeBinding(aor(k));
    }
    output += kestrin.readAll();
    EXPECT_EQ(status, 200) << output.toStdString();

    ::kill(static_cast<pid_t>(kestrin.processId()), SIGTERM);
    ASSERT_TRUE(kestrin.waitForFinished(10000)) << kestrin.readAll().toStdString();
    EXPECT_EQ(kestrin.exitCode(), 0) << kestrin.readAll().toStdString();
}
#endif

}  // namespace
}  // namespace kestrin::siptest
