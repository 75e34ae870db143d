// The program's life as a process: one instance per program folder, and its end on a
// termination signal. Real time: the program runs as a process and a scripted caller calls it
// on the loopback.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <regex>

#include "app/ProgramFixture.h"
#include "support/RtpKit.h"
#include "support/SipTestKit.h"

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

class Lifecycle : public Program {
  protected:
    // Calls the line until it answers (200), or with `untilAnswered` false until any final
    // answer; none when it gives none within `attempts` tries.
    std::optional<SipMessage> call(UdpPeer& caller, Invite& invite, uint16_t port,
                                   int attempts = 100, bool untilAnswered = true) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            invite.callId = "lifecycle-" + std::to_string(++calls_) + "@127.0.0.1";
            invite.branch = "z9hG4bK-l" + std::to_string(calls_);
            caller.send(invite.text(caller.port(), port), port);
            // Once the line has taken the INVITE (any answer), wait for its final answer: a
            // second attempt beside a call still ringing would only be turned away as busy.
            bool taken = false;
            while (auto m = caller.receiveSip(taken ? 10000ms : 1000ms)) {
                if (m->header("Call-ID") != invite.callId) continue;
                taken = true;
                if (m->status == 200 || (m->status > 200 && !untilAnswered)) return m;
                if (m->status >= 200) break;
            }
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }
    int calls_ = 0;

    void writeLine(uint16_t port) {
        writeConfig(QStringLiteral("Kestrin.ini"),
                    "[Settings]\nCard=Test line\nNumRings=1\nTollSaver=1\n");
        writeConfig(QStringLiteral("lines.ini"),
                    "[a]\nname=Test line\nlisten=127.0.0.1:" + QByteArray::number(port) +
                        "\nring_interval=0.5\n");
    }
    QList<QPair<QString, QString>> offscreen() const {
        // Under the sanitizers: the sound library loads the system's device plug-ins and
        // unloads them at its end, and the leak checker then reports their allocations (from an
        // "unknown module") in place of the exit status these tests are about. The program's
        // own code is leak-checked by the in-process tests.
        QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        if (!asan.isEmpty()) asan += QLatin1Char(':');
        return {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
                {QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("detect_leaks=0")}};
    }

    // Switched on at a local line that answers at the first ring, with no greeting: the caller
    // is recorded at once.
    std::unique_ptr<QProcess> startSwitchedOn(uint16_t port) {
        writeLine(port);
        return start({QStringLiteral("--switch-on"), QStringLiteral("--home"), home()},
                     offscreen());
    }
    QString home() const { return dir_.filePath(QStringLiteral("home")); }
};

TEST_F(Lifecycle, ATerminationSignalHangsUpStoresTheMessageAndExitsZeroWithinTwoSeconds) {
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
        const std::optional<SipMessage> ok = call(caller, invite, port);
        ASSERT_TRUE(ok) << "the machine never answered";
        caller.send(siptest::inDialog("ACK", invite, *ok, caller.port(), port, 1, "z9hG4bK-ack"),
                    port);
        const int media = mediaPort(*ok);
        ASSERT_GT(media, 0);
        // The caller speaks, as a softphone sends it (a level well above silence: a silent
        // hang-up on the beep would be no message), until the recording has run for 1.5 s (on a
        // loaded machine the recording may start well after the answer).
        const QString recording = home() + QStringLiteral("/tmp.tmp");
        QElapsedTimer talking;
        talking.start();
        std::optional<qint64> recordingSince;
        for (uint16_t seq = 0; talking.elapsed() < 20000; ++seq) {
            rtp.send(siptest::rtpPacket(0, seq, seq * 160u, std::string(160, '\x30')),
                     static_cast<uint16_t>(media));
            std::this_thread::sleep_for(20ms);
            if (!recordingSince && QFile::exists(recording)) recordingSince = talking.elapsed();
            if (recordingSince && talking.elapsed() - *recordingSince > 1500) break;
        }
        ASSERT_TRUE(recordingSince)
            << "the caller was never recorded: " << program->readAllStandardError().toStdString()
            << " | " << QDir(home()).entryList().join(QLatin1Char(' ')).toStdString();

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

TEST_F(Lifecycle, ASecondStartHandsOverToTheRunningOneAndEndsWithStatusZero) {
    const uint16_t port = siptest::freePort();
    writeLine(port);
    std::unique_ptr<QProcess> first = start({QStringLiteral("--home"), home()}, offscreen());
    UdpPeer caller;
    Invite invite;
    // Up, and off: it turns callers away.
    const std::optional<SipMessage> refused = call(caller, invite, port, 100, false);
    ASSERT_TRUE(refused);
    ASSERT_NE(refused->status, 200);

    for (const bool switchOn : {false, true}) {
        SCOPED_TRACE(switchOn ? "--switch-on" : "plain");
        QElapsedTimer took;
        took.start();
        QStringList args{QStringLiteral("--home"), home()};
        if (switchOn) args << QStringLiteral("--switch-on");
        const Outcome second = run(args, offscreen());
        EXPECT_EQ(second.code, 0);
        EXPECT_FALSE(second.crashed);
        EXPECT_EQ(second.err.toStdString(), "") << "no second line, no second tray";
        EXPECT_LT(took.elapsed(), 5000);
        EXPECT_EQ(first->state(), QProcess::Running);
    }
    // The running one was switched on by the second start.
    const std::optional<SipMessage> answered = call(caller, invite, port, 30);
    ASSERT_TRUE(answered);
    caller.send(siptest::inDialog("ACK", invite, *answered, caller.port(), port, 1, "z9hG4bK-a"),
                port);

    // A start after the running one died without a word takes over its socket.
    first->kill();
    first->waitForFinished();
    std::unique_ptr<QProcess> next = startSwitchedOn(port);
    ASSERT_TRUE(call(caller, invite, port)) << "the new start answers calls itself";
    ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
    EXPECT_TRUE(next->waitForFinished(5000));
    EXPECT_EQ(next->exitCode(), 0);
}

}  // namespace
}  // namespace kestrin::test
