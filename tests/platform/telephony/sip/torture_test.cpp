// Every torture message of RFC 4475 and RFC 5118, sent to a listening line: the line stays up,
// offers no call for what it must reject, and still answers an ordinary call afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <set>

#include "support/SipTestKit.h"

namespace kestrin::siptest {

bool networkIsolated();

namespace {

// INVITEs that are malformed, or that ask for what the line lacks, and must never ring.
const std::set<std::string> kNeverACall = {
    "baddate", "badinv01", "clerr",   "escruri", "insuf",   "invut", "ltgtruri",
    "lwsruri", "lwsstart", "multi01", "ncl",     "quotbal", "sdp01",
};

std::string tortureDir() {
    if (const char* d = std::getenv("KESTRIN_SIP_TORTURE")) return d;
    return "/work/shared/sip-torture";
}

TEST(SipTorture, EveryMessageLeavesTheLineWorking) {
    // Their answers go to the Via addresses: documentation networks and a broadcast address.
    if (!networkIsolated()) GTEST_SKIP() << "needs root for a private network namespace";
    QStringList files;
    for (const char* sub : {"rfc4475", "rfc5118"}) {
        QDir dir(QString::fromStdString(tortureDir()) + "/" + sub);
        for (const auto& f : dir.entryList({"*.dat"}, QDir::Files, QDir::Name))
            files << dir.filePath(f);
    }
    if (files.isEmpty()) GTEST_SKIP() << "no torture messages at " << tortureDir();
    EXPECT_EQ(files.size(), 61);

    LineUnderTest line;
    UdpPeer peer;
    std::set<std::string> offered;
    int barrier = 0;
    for (const QString& path : files) {
        const std::string name = QFileInfo(path).completeBaseName().toStdString();
        SCOPED_TRACE(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const int callsBefore = line.events.count(tel::TE_CALLNOTIFICATION);
        peer.send(bytes.constData(), static_cast<size_t>(bytes.size()), line.port);

        // An OPTIONS behind it: once answered, the line has dealt with the message.
        const std::string branch = "z9hG4bK-barrier" + std::to_string(++barrier);
        peer.send(
            "OPTIONS sip:kestrin@127.0.0.1 SIP/2.0\r\n"
            "Via: SIP/2.0/UDP 127.0.0.1:" +
                std::to_string(peer.port()) + ";branch=" + branch +
                "\r\n"
                "Max-Forwards: 70\r\nFrom: <sip:t@127.0.0.1>;tag=t\r\nTo: "
                "<sip:kestrin@127.0.0.1>\r\n"
                "Call-ID: " +
                branch + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
            line.port);
        std::optional<SipMessage> answer;
        while ((answer = peer.receiveSip()) && answer->header("Call-ID") != branch) {
        }
        ASSERT_TRUE(answer) << "the line stopped answering";
        EXPECT_EQ(answer->status, 200);

        if (line.events.count(tel::TE_CALLNOTIFICATION) > callsBefore) {
            EXPECT_EQ(kNeverACall.count(name), 0u) << "a rejected request became a call";
            offered.insert(name);
            line.events.lastCall()->Disconnect(tel::DC_NORMAL);
        }
    }

    // A valid new INVITE among them rings like any other. (The other valid ones carry a To tag,
    // so they belong to dialogs that do not exist, or offer IPv6 media to an IPv4 line.)
    EXPECT_EQ(offered.count("esc01"), 1u);

    Invite invite;
    const size_t before = line.events.size();
    peer.send(invite.text(peer.port(), line.port), line.port);
    auto ringing = peer.receiveSip();
    ASSERT_TRUE(ringing);
    EXPECT_EQ(ringing->status, 180);
    EXPECT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION, before), 0);
}

}  // namespace
}  // namespace kestrin::siptest
