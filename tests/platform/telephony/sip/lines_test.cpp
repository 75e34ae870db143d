/*
 * Feeds line configurations to the parser and the loader and checks the lines, defaults and
 * problems that come back. Most tests hand a string straight to parseLines. Those that call
 * loadLines first point XDG_CONFIG_HOME at a temporary directory, since the loader finds
 * Kestrin/lines.ini through that variable, and unset it afterwards because it belongs to the whole
 * process. The two treat bad input differently: parseLines keeps the line and lists the problems
 * beside it, while loadLines gives no line at all.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/telephony/sip/LinesConfig.h"

namespace platform::telephony::sip {
namespace {

// The groups are named zeta and alpha so that sorting by name would show up as a wrong order. The
// second group sets nothing but its address, which makes it the check on the defaults.
TEST(LinesFile, ReadsLinesInFileOrder) {
    const auto file = parseLines(
        "; comment\n"
        "[zeta]\n"
        "name = Office line\n"
        "listen=0.0.0.0:5070\n"
        "rtp_ports=30000-30100\n"
        "ring_interval=4.5\n"
        "media_timeout=0.5\n"
        "registration_timeout=2\n"
        "registrar=sip:sip.example.com\n"
        "user=5551234\n"
        "password=\"s3cret\"\n"
        "expires=600\n"
        "outbound_proxy=sip:proxy.example.com:5080\n"
        "# another comment\n"
        "[alpha]\n"
        "listen=[::1]:5062\n");
    ASSERT_EQ(file.lines.size(), 2u);
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join("; ").toStdString();

    const LineConfig& a = file.lines[0];
    EXPECT_EQ(a.name, "Office line");
    EXPECT_EQ(a.listenHost, "0.0.0.0");
    EXPECT_EQ(a.listenPort, 5070);
    EXPECT_EQ(a.rtpPortMin, 30000);
    EXPECT_EQ(a.rtpPortMax, 30100);
    // Times are written in seconds, fractions allowed, and kept in milliseconds: 4.5 becomes 4500
    // and 0.5 becomes 500.
    EXPECT_EQ(a.ringIntervalMs, 4500);
    EXPECT_EQ(a.mediaTimeoutMs, 500);
    EXPECT_EQ(a.registrationTimeoutMs, 2000);
    EXPECT_TRUE(a.registers());
    EXPECT_EQ(a.user, "5551234");
    EXPECT_EQ(a.authUser, "5551234");  // defaults to the user
    // The quotes around the value in the file are not part of the password.
    EXPECT_EQ(a.password, "s3cret");
    EXPECT_EQ(a.expires, 600u);
    EXPECT_EQ(a.outboundProxy, "sip:proxy.example.com:5080");

    const LineConfig& b = file.lines[1];
    EXPECT_EQ(b.name, "alpha");  // no name: the group's
    EXPECT_EQ(b.listenHost, "::1");
    EXPECT_EQ(b.listenPort, 5062);
    EXPECT_FALSE(b.registers());
    EXPECT_EQ(b.ringIntervalMs, 6000);
    EXPECT_EQ(b.mediaTimeoutMs, 60000);
    EXPECT_EQ(b.registrationTimeoutMs, 5000);
}

TEST(LinesFile, ReportsWhatItDoesNotUnderstandWithoutTheValues) {
    const auto file = parseLines(
        "stray=1\n[l]\nlisten=127.0.0.1:99999\npasword=hunter2\nring_interval=0\n"
        "media_timeout=never\nregistration_timeout=0\n");
    ASSERT_EQ(file.lines.size(), 1u);
    // One for each of the six bad entries: the key before any group, the port above 65535, the
    // misspelt key, the two zero intervals and the timeout that is not a number.
    EXPECT_EQ(file.problems.size(), 6);
    // The misspelt key carries a password, so a problem text that quoted the value would put the
    // secret into the log or on screen.
    EXPECT_FALSE(file.problems.join(" ").contains("hunter2"));
    EXPECT_EQ(file.lines[0].listenPort, 5060);  // the bad value left the default
}

TEST(LinesFile, AbsentFileGivesTheLocalLineAndWritesThePrivateExample) {
    QTemporaryDir config;
    // Points the loader at an empty directory, so the user's own lines.ini is neither read nor
    // overwritten.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const auto file = loadLines();
    ASSERT_EQ(file.lines.size(), 1u);
    EXPECT_EQ(file.lines[0].name, "Local SIP line");
    EXPECT_EQ(file.lines[0].listenHost, "127.0.0.1");
    EXPECT_EQ(file.lines[0].listenPort, 5060);
    EXPECT_FALSE(file.lines[0].registers());

    QFile written(config.path() + "/Kestrin/lines.ini");
    ASSERT_TRUE(written.exists());
    // The file is where passwords are written, so no permission bit for group or others may be
    // set. The mask leaves the owner's bits out of the comparison.
    EXPECT_EQ(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    // The example describes exactly the default, and reading it back gives the same line.
    const auto again = loadLines();
    ASSERT_EQ(again.lines.size(), 1u);
    EXPECT_TRUE(again.problems.isEmpty());
    EXPECT_EQ(again.lines[0].name, file.lines[0].name);
    EXPECT_EQ(again.lines[0].listenPort, file.lines[0].listenPort);
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace platform::telephony::sip

namespace platform::telephony::sip {
namespace {

TEST(LinesFile, AFileThatCannotBeReadAsWrittenGivesNoLineAndSaysWhere) {
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"[l]\nname=L\nlisten=127.0.0.1:5O60\n", "line 3, key \"listen\": the port"},
        {"[l]\nlisen=127.0.0.1:5060\n", "line 2, key \"lisen\": no such key"},
        {"[l]\nkeepalive=often\n", "line 2, key \"keepalive\""},
        {"[l]\nretry_interval=60-30\n", "line 2, key \"retry_interval\""},
        {"[l]\nregistrar=sip:example.com\npassword=hunter2\n", "a registrar without a user"},
        {"; only comments\n", "no [group]"},
        {"[l]\ntransport=sctp\n", "line 2, key \"transport\": none of udp, tcp and tls"},
        {"[l]\nuser=u\ntransport=udp\nregistrar=sips:example.com\n",
         "line 4, key \"registrar\": asks for transport tls, but the line already uses udp"},
        {"[l]\nuser=u\nregistrar=sip:example.com;transport=tcp\noutbound_proxy=sip:p;"
         "transport=udp\n",
         "line 4, key \"outbound_proxy\": asks for transport udp"},
        {"[l]\nuser=u\nregistrar=sip:example.com;transport=sctp\n",
         "line 3, key \"registrar\": the transport is none of udp, tcp and tls"},
        {"[l]\nuser=u\nregistrar=sips:example.com;transport=tcp\n", "over tls only"},
        {"[l]\nuser=u\nregistrar=sips:example.com\ntls_ca=/nonexistent/ca.pem\n",
         "line 4, key \"tls_ca\": cannot read it"},
        {"[l]\ntransport=tls\n", "tls without a registrar"},
        {"[l]\nsrtp=yes\n", "line 2, key \"srtp\": none of off, offer and require"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QDir().mkpath(config.path() + "/Kestrin");
        QFile f(config.path() + "/Kestrin/lines.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        // Closing flushes the text to disk before the loader opens the same path.
        f.close();
        const auto file = loadLines();
        EXPECT_TRUE(file.lines.empty());  // not the default line in its place
        const QString text = file.problemText();
        EXPECT_TRUE(text.contains(f.fileName())) << text.toStdString();
        // Looks for a part of the message, so a case may give just the key or a fragment of the
        // reason.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.where))) << text.toStdString();
        EXPECT_FALSE(text.contains("hunter2"));
        qunsetenv("XDG_CONFIG_HOME");
    }
}

// The transport may come from its own key, from a transport parameter on the registrar or the
// outbound proxy, or from the sips scheme, which means TLS. Upper and lower case are the same,
// several sources may agree, and with none of them it is UDP.
TEST(LinesFile, TheTransportComesFromItsKeyOrFromTheProvidersAddresses) {
    struct Case {
        const char* keys;
        SipTransport transport;
    } cases[] = {
        {"registrar=sip:example.com\n", SipTransport::Udp},
        {"transport=tcp\nregistrar=sip:example.com\n", SipTransport::Tcp},
        {"registrar=sip:example.com;transport=TCP\n", SipTransport::Tcp},
        {"registrar=sips:example.com\n", SipTransport::Tls},
        {"transport=TLS\nregistrar=sip:example.com:5061\n", SipTransport::Tls},
        {"registrar=sip:example.com\noutbound_proxy=sip:proxy;lr;transport=tls\n",
         SipTransport::Tls},
        {"registrar=sips:example.com\ntransport=tls\n", SipTransport::Tls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The user is always given because a registrar without one is a problem of its own.
        const auto file = parseLines(QStringLiteral("[p]\nuser=u\n") + c.keys);
        ASSERT_EQ(file.lines.size(), 1u);
        EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join("; ").toStdString();
        EXPECT_EQ(file.lines[0].transport, c.transport);
    }
    QTemporaryDir dir;
    QFile ca(dir.filePath("ca.pem"));
    // An empty file is enough: parsing accepts a tls_ca that can be read and does not look for
    // certificates in it.
    ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
    ca.close();
    const auto file = parseLines("[p]\nuser=u\nregistrar=sips:h\ntls_ca=" + ca.fileName() + "\n");
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join("; ").toStdString();
    EXPECT_EQ(file.lines[0].tlsCa, ca.fileName());
}

// Group a has no srtp key and checks the default; group c checks that the value's case does not
// matter.
TEST(LinesFile, TheSrtpModeIsReadAndOffWhenNotGiven) {
    using platform::telephony::sip::SrtpMode;
    const auto file = parseLines("[a]\n[b]\nsrtp=offer\n[c]\nsrtp=REQUIRE\n[d]\nsrtp=off\n");
    ASSERT_EQ(file.lines.size(), 4u);
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join("; ").toStdString();
    EXPECT_EQ(file.lines[0].srtp, SrtpMode::Off);
    EXPECT_EQ(file.lines[1].srtp, SrtpMode::Offer);
    EXPECT_EQ(file.lines[2].srtp, SrtpMode::Require);
    EXPECT_EQ(file.lines[3].srtp, SrtpMode::Off);
}

// The wait is a range in seconds, so 5-60 becomes 5000 and 60000 ms. A keepalive of 0 must stay 0
// and not fall back to the 25 seconds that group q gets by default.
TEST(LinesFile, KeepAliveAndRetryWaitsAreRead) {
    const auto file = parseLines("[p]\nkeepalive=0\nretry_interval=5-60\n[q]\n");
    ASSERT_EQ(file.lines.size(), 2u);
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join("; ").toStdString();
    EXPECT_EQ(file.lines[0].keepaliveS, 0u);
    EXPECT_EQ(file.lines[0].retryMinMs, 5000);
    EXPECT_EQ(file.lines[0].retryMaxMs, 60000);
    EXPECT_EQ(file.lines[1].keepaliveS, 25u);
    EXPECT_EQ(file.lines[1].retryMinMs, 30000);
    EXPECT_EQ(file.lines[1].retryMaxMs, 600000);
}

// A group with a modem key gives no SIP line and is just counted. Its init and country keys must
// not be reported as unknown, or one file could not hold both kinds of line.
TEST(LinesFile, ModemGroupsAreLeftToTheModemProvider) {
    const auto file = parseLines(
        "[home]\nname=Landline\nmodem=/dev/ttyACM0\ninit=ATM0\ncountry=B5\n"
        "[sip]\nlisten=127.0.0.1:5070\n");
    EXPECT_TRUE(file.problems.isEmpty()) << file.problems.join('|').toStdString();
    ASSERT_EQ(file.lines.size(), 1u);
    EXPECT_EQ(file.lines[0].name, QStringLiteral("sip"));
    EXPECT_EQ(file.modemLines, 1);
}

}  // namespace
}  // namespace platform::telephony::sip
