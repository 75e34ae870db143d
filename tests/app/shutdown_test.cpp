// The end of the program on a termination signal: the call in progress is hung up with a BYE,
// its message is stored complete, and the program exits 0 within 2 s. Real time: the program
// runs as a process and a scripted caller calls it on the loopback.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <regex>

#include "app/ProgramFixture.h"
#include "sip/RtpKit.h"
#include "sip/SipTestKit.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;
using siptest::Invite;
using siptest::SipMessage;
using siptest::UdpPeer;

// The port of the audio stream an answer's session description names.
int mediaPort(const SipMessage& answer) {
    std::smatch m;
    static const std::regex audio("m=audio ([0-9]+) ");
    return std::regex_search(answer.body, m, audio) ? std::stoi(m[1]) : 0;
}

class Shutdown : public Program {
  protected:
    // Switched on at a local line that answers at the first ring, with no greeting: the caller
    // is recorded at once.
    std::unique_ptr<QProcess> startSwitchedOn(uint16_t port) {
        writeConfig(QStringLiteral("Kestrin.ini"),
                    "[Settings]\nCard=Test line\nNumRings=1\nTollSaver=1\n");
        writeConfig(QStringLiteral("lines.ini"),
                    "[a]\nname=Test line\nlisten=127.0.0.1:" + QByteArray::number(port) +
                        "\nring_interval=0.5\n");
        return start({QStringLiteral("--switch-on"), QStringLiteral("--home"), home()},
                     {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    }
    QString home() const { return dir_.filePath(QStringLiteral("home")); }
};

TEST_F(Shutdown, ATerminationSignalHangsUpStoresTheMessageAndExitsZeroWithinTwoSeconds) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        QDir(home()).removeRecursively();
        const uint16_t port = siptest::freePort();
        std::unique_ptr<QProcess> program = startSwitchedOn(port);
        UdpPeer caller;
        UdpPeer rtp;
        Invite invite;
        invite.rtpPort = rtp.port();

        // Until the machine is on, the line turns callers away: call again until it answers.
        std::optional<SipMessage> ok;
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            invite.callId = "shutdown-" + std::to_string(attempt) + "@127.0.0.1";
            invite.branch = "z9hG4bK-s" + std::to_string(attempt);
            caller.send(invite.text(caller.port(), port), port);
            while (auto m = caller.receiveSip(1000ms)) {
                if (m->status == 200) ok = m;
                if (m->status >= 200) break;
            }
            if (!ok) std::this_thread::sleep_for(100ms);
        }
        ASSERT_TRUE(ok) << "the machine never answered";
        caller.send(siptest::inDialog("ACK", invite, *ok, caller.port(), port, 1, "z9hG4bK-ack"),
                    port);
        const int media = mediaPort(*ok);
        ASSERT_GT(media, 0);
        // Two seconds of the caller speaking, as a softphone sends it.
        for (uint16_t seq = 0; seq < 100; ++seq) {
            rtp.send(siptest::rtpPacket(0, seq, seq * 160u, std::string(160, '\x7f')),
                     static_cast<uint16_t>(media));
            std::this_thread::sleep_for(20ms);
        }

        QElapsedTimer ending;
        ending.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), signalNumber), 0);
        std::optional<SipMessage> bye;
        while (auto m = caller.receiveSip(2000ms)) {
            if (m->method == "BYE") {
                bye = m;
                break;
            }
        }
        ASSERT_TRUE(bye) << "the caller is hung up";
        EXPECT_TRUE(program->waitForFinished(3000));
        const qint64 took = ending.elapsed();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
        EXPECT_LT(took, 2000);

        const QFileInfoList stored =
            QDir(home() + QStringLiteral("/Messages")).entryInfoList(QDir::Files);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_TRUE(stored[0].fileName().endsWith(QStringLiteral(",Alice Example,5551234.wav")))
            << stored[0].fileName().toStdString();
        EXPECT_GT(stored[0].size(), 44 + 8000) << "the message holds what the caller said";
        EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/tmp.tmp")))
            << "stored now, not left for the next start";
        if (program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished();
        }
    }
}

}  // namespace
}  // namespace kestrin::test
