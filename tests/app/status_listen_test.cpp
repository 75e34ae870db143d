// What the machine is doing, in the Messages window's status line and the tray's tooltip, and
// listening in on a caller while the message is recorded.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <algorithm>

#include "app/ListenIn.h"
#include "app/MessagesWindow.h"
#include "app/Tray.h"
#include "platform/desktop/Timer.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::CallerId;

// Samples unlike their neighbours, so a part that went missing or was doubled shows.
std::vector<int16_t> speech(double seconds) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * 8000));
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(((i * 37) & 0x3FFF) + 1);
    return s;
}

QByteArray samplesOf(const QString& wav) {
    QFile f(wav);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().mid(44);
}

class StatusTest : public MachineFixture {
  protected:
    void SetUp() override {
        useLineWithGreeting();
        setSetting(QStringLiteral("MaxMessage"), QStringLiteral("60"));
        window = std::make_unique<MessagesWindow>(machine());
        tray = std::make_unique<Tray>(machine());
    }
    QString status() const { return window->lblStatus->text(); }
    std::unique_ptr<MessagesWindow> window;
    std::unique_ptr<Tray> tray;
};

TEST_F(StatusTest, FollowsAWholeCallInTheWindowAndTheTray) {
    EXPECT_EQ(status(), QStringLiteral("Off"));
    switchOn();
    advance(100);
    EXPECT_EQ(status(), QStringLiteral("On — waiting"));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Kestrin: no messages\nOn — waiting"));

    auto call = ringingCall(2, CallerId{QStringLiteral("Alice"), QStringLiteral("555")});
    advance(100);
    EXPECT_EQ(status(), QStringLiteral("Ringing (2 of 5)"));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Kestrin: no messages\nRinging (2 of 5)"));
    for (int i = 0; i < 3; ++i) {
        line->ring();
        settle();
    }
    advance(300);
    EXPECT_EQ(status(), QStringLiteral("Greeting"));
    call->speak(speech(20));
    advance(1000);
    EXPECT_EQ(status(), QStringLiteral("Recording 0:00 of 1:00"));
    advance(12000);
    EXPECT_EQ(status(), QStringLiteral("Recording 0:12 of 1:00"));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Kestrin: no messages\nRecording 0:12 of 1:00"));
    call->hangUp();
    settle();
    advance(200);
    EXPECT_EQ(status(), QStringLiteral("On — waiting"));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Kestrin: 1 message\nOn — waiting"));

    machine().cmdOn->click();
    advance(100);
    EXPECT_EQ(status(), QStringLiteral("Off"));
}

TEST_F(StatusTest, TellsWhenTheMessagesPlayToACaller) {
    setSetting(QStringLiteral("Secret"), QStringLiteral("77"));
    QDir().mkpath(messagesDir());
    writeWav(messagesDir() + QStringLiteral("/t,Bob,2.wav"), tone(5.0));
    switchOn();
    auto call = ringingCall(3);  // with a message waiting, the toll saver answers at 3
    advance(300);
    EXPECT_EQ(status(), QStringLiteral("Greeting"));
    call->key(QStringLiteral("77"));
    settle();
    advance(300);
    EXPECT_EQ(status(), QStringLiteral("Playing to the caller"));
    call->hangUp();
    settle();
    advance(200);
    EXPECT_EQ(status(), QStringLiteral("On — waiting"));
}

// Nothing wakes the machine while nothing happens: no timer of the machine, its tray or its
// Messages window (listening in switched on) fires in a minute of waiting, off, on, or after a
// caller who hung up during the greeting, while the status still follows every call.
TEST_F(StatusTest, AnIdleMachineRunsNoTimerOnOrOff) {
    window->chkListenIn->setChecked(true);
    int fired = 0;
    for (auto* t : machine().findChildren<platform::desktop::Timer*>())
        QObject::connect(t, &platform::desktop::Timer::timeout, [&fired] { ++fired; });
    const auto firedInAnIdleMinute = [&] {
        fired = 0;
        advance(60000);
        return fired;
    };
    EXPECT_EQ(firedInAnIdleMinute(), 0) << "off";
    switchOn();
    EXPECT_EQ(firedInAnIdleMinute(), 0) << "on, waiting";

    auto call = ringingCall(5);
    advance(300);
    EXPECT_EQ(status(), QStringLiteral("Greeting"));
    call->hangUp();
    settle();
    EXPECT_EQ(status(), QStringLiteral("On — waiting"));
    EXPECT_EQ(firedInAnIdleMinute(), 0) << "after a caller hung up during the greeting";

    machine().cmdOn->click();
    EXPECT_EQ(status(), QStringLiteral("Off"));
    EXPECT_EQ(firedInAnIdleMinute(), 0) << "off again";
}

class ListenInTest : public StatusTest {
  protected:
    // One caller who says `words` and hangs up; returns the recorded message's path.
    QString leaveMessage(const std::vector<int16_t>& words, const QString& name) {
        auto call = ringingCall(5, CallerId{name, QStringLiteral("555")});
        advance(50 + 1000 + 300);  // answered, greeted, beeped
        call->speak(words);
        advance(static_cast<int>(words.size() / 8) + 1000);
        call->hangUp();
        settle();
        advance(200);
        for (const QString& m : messages())
            if (m.contains(name)) return messagesDir() + QLatin1Char('/') + m;
        return {};
    }
};

TEST_F(ListenInTest, PlaysTheCallerOnThePcAndRecordsTheSame) {
    switchOn();
    const std::vector<int16_t> words = speech(3);
    const QString without = leaveMessage(words, QStringLiteral("Plain"));
    ASSERT_FALSE(without.isEmpty());
    EXPECT_TRUE(audio->defaultOut()->played().empty()) << "nothing on the PC without listen in";

    window->chkListenIn->setChecked(true);
    EXPECT_FALSE(window->listenIn().listening()) << "no recording yet: the PC device stays shut";
    const QString with = leaveMessage(words, QStringLiteral("Heard"));
    ASSERT_FALSE(with.isEmpty());
    EXPECT_FALSE(window->listenIn().listening()) << "the device is let go after the call";
    EXPECT_FALSE(audio->defaultOut()->playing());

    EXPECT_EQ(samplesOf(with), samplesOf(without)) << "listening in changes nothing recorded";
    // The caller's words reached the PC whole, after the greeting (which the PC never plays).
    const std::vector<int16_t>& pc = audio->defaultOut()->played();
    const auto start = std::search(pc.begin(), pc.end(), words.begin(), words.begin() + 800);
    ASSERT_NE(start, pc.end()) << "the caller's voice is heard on the PC";
    ASSERT_GE(pc.end() - start, static_cast<std::ptrdiff_t>(words.size()));
    EXPECT_TRUE(std::equal(words.begin(), words.end(), start));
}

TEST_F(ListenInTest, APcDeviceThatFailsLeavesTheRecordingAlone) {
    switchOn();
    window->chkListenIn->setChecked(true);
    audio->defaultOut()->setFailure(QStringLiteral("The device is busy."));
    const std::vector<int16_t> words = speech(2);
    const QString message = leaveMessage(words, QStringLiteral("Busy"));
    ASSERT_FALSE(message.isEmpty());
    EXPECT_FALSE(window->listenIn().listening());
    EXPECT_EQ(window->lblStatus->toolTip(), QStringLiteral("Listen in: The device is busy."));
    EXPECT_TRUE(boxes.isEmpty()) << "no box waits for a click during a call";
    const QByteArray recorded = samplesOf(message);
    ASSERT_GE(recorded.size(), static_cast<qsizetype>(words.size() * 2));
    EXPECT_TRUE(recorded.contains(QByteArray(reinterpret_cast<const char*>(words.data()), 1600)))
        << "the caller's words are recorded";
}

TEST_F(ListenInTest, NeverPlaysTheOwnersGreetingRecording) {
    window->chkListenIn->setChecked(true);
    frmMain& m = machine();
    m.RecordFile();  // the Greeting dialog's Record, with the machine off
    advance(1000);
    EXPECT_FALSE(window->listenIn().listening());
    m.StopRecording();
}

}  // namespace
}  // namespace kestrin::test
