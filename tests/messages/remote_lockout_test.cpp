// Failed tries at the remote code and the lockout they bring: counted per call, kept beside the
// settings across runs, ended by time, reset by a granted access. Time is the virtual clock's.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/desktop/WallClock.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;
using platform::desktop::skipWallClock;
using platform::telephony::CallerId;
using platform::telephony::SimCall;

// --- The store ---------------------------------------------------------------------------------

TEST(RemoteLockoutStore, FiveFailedTriesLockForFifteenMinutesDoublingUpToADay) {
    struct Case {
        int failures;
        std::chrono::milliseconds lockout;
    } cases[] = {{1, 0ms},  {4, 0ms},  {5, 15min}, {6, 30min},   {7, 60min},
                 {11, 16h}, {12, 24h}, {13, 24h},  {100000, 24h}};
    for (const Case& c : cases)
        EXPECT_EQ(RemoteLockout::lockoutAfter(c.failures), c.lockout) << c.failures;
}

TEST(RemoteLockoutStore, CountsEndsResetsAndHoldsForTheNextRun) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kestrin/remote-tries"));
    const QDateTime t0(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    RemoteLockout tries(path);
    EXPECT_EQ(tries.failures(), 0) << "no store yet";
    for (int i = 1; i < RemoteLockout::freeTries; ++i) EXPECT_FALSE(tries.recordFailure(t0));
    EXPECT_FALSE(tries.refused(t0));
    const QDateTime t1 = t0.addSecs(60);
    EXPECT_TRUE(tries.recordFailure(t1));
    EXPECT_EQ(tries.lockedUntil(), t1.addSecs(15 * 60));

    RemoteLockout nextRun(path);
    EXPECT_EQ(nextRun.failures(), 5);
    EXPECT_TRUE(nextRun.refused(t1.addSecs(15 * 60 - 1)));
    EXPECT_FALSE(nextRun.refused(t1.addSecs(15 * 60)));

    // A try after the lockout (or during it) lengthens it, from that try on.
    const QDateTime t2 = t1.addSecs(3600);
    EXPECT_TRUE(nextRun.recordFailure(t2));
    EXPECT_EQ(tries.lockedUntil(), t2.addSecs(30 * 60));

    tries.reset();
    EXPECT_EQ(nextRun.failures(), 0);
    EXPECT_FALSE(nextRun.refused(t2));
    EXPECT_FALSE(tries.recordFailure(t2)) << "counting starts again";
}

TEST(RemoteLockoutStore, AStoreThatCannotBeReadCountsAsNoFailedTries) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("remote-tries"));
    for (const char* text :
         {"", "failures=abc\n", "failures=-3\nlocked_until=soon\n", "\x01\x02garbage"}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        RemoteLockout tries(path);
        EXPECT_EQ(tries.failures(), 0) << text;
        EXPECT_FALSE(tries.lockedUntil().isValid()) << text;
        EXPECT_FALSE(tries.recordFailure(QDateTime::currentDateTimeUtc())) << text;
        EXPECT_EQ(tries.failures(), 1) << text;
    }
}

// --- On the line -------------------------------------------------------------------------------

// The log lines of one category, collected while the object lives.
class LogLines {
  public:
    LogLines() {
        current = this;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& text) {
                if (current && QLatin1String(c.category) == QLatin1String("kestrin.remote"))
                    current->lines << text;
            });
    }
    ~LogLines() {
        qInstallMessageHandler(previous_);
        current = nullptr;
    }
    QStringList lines;

  private:
    static inline LogLines* current = nullptr;
    QtMessageHandler previous_;
};

class Lockout : public MachineFixture {
  protected:
    void SetUp() override {
        useLineWithGreeting();
        setSetting(QStringLiteral("Secret"), RemoteCode::protect(QStringLiteral("2468")));
        setSetting(QStringLiteral("MaxMessage"), QStringLiteral("2"));
    }

    frmMain& m() { return machine(); }
    QDateTime now() const { return platform::desktop::currentDateTimeUtc(); }

    struct Call {
        bool granted;
        QString beeps;  // the tones the machine sent the caller
    };
    // A caller who keys `digits` during the greeting, then hangs up at once or stays to leave
    // a message.
    Call call(const QString& digits, bool leaveMessage = false,
              const QString& number = QStringLiteral("555")) {
        auto c = ringingCall(5, CallerId{QStringLiteral("Smith"), number});
        advance(50);
        EXPECT_TRUE(c->answered());
        for (QChar d : digits) {
            c->key(QString(d));
            settle();
        }
        const bool granted = m().blnRemote;
        if (leaveMessage) advance(4000);
        c->hangUp();
        settle();
        return {granted, c->generatedDigits()};
    }
};

TEST_F(Lockout, FiveWrongCodesLockAndTheRightOneIsThenRefusedLikeAWrongOne) {
    switchOn();
    QSignalSpy failed(&m(), &frmMain::remoteTryFailed);
    LogLines log;
    for (int i = 1; i <= 5; ++i) {
        EXPECT_FALSE(call(QStringLiteral("1357")).granted);
        ASSERT_EQ(failed.size(), i);
        EXPECT_EQ(failed.last()[0].toString(), QStringLiteral("Smith (555)"));
        EXPECT_EQ(failed.last()[1].toDateTime().isValid(), i == 5) << "try " << i;
    }
    const QDateTime until = m().remoteTries.lockedUntil();
    EXPECT_EQ(until, now().addSecs(15 * 60));
    ASSERT_EQ(log.lines.size(), 6) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("wrong remote code")));
    EXPECT_TRUE(log.lines[0].contains(QStringLiteral("Smith (555)")));
    EXPECT_TRUE(log.lines[5].contains(QStringLiteral("locked until")));
    for (const QString& line : log.lines) EXPECT_FALSE(line.contains("1357")) << line.toStdString();

    // The right code now: the caller hears the greeting, the beep, and leaves a message, as
    // after a wrong code.
    const auto before = messages().size();
    for (const char* keys : {"1357", "2468"}) {
        SCOPED_TRACE(keys);
        const Call refused = call(QString::fromLatin1(keys), true, QString::fromLatin1(keys));
        EXPECT_FALSE(refused.granted);
        EXPECT_EQ(refused.beeps, QStringLiteral("*"));
    }
    EXPECT_EQ(messages().size(), before + 2);
    EXPECT_EQ(failed.size(), 7) << "a refused try is a failed try";
    // Lengthened from that try, which ended when the machine hung up, just before the caller.
    const qint64 left = now().msecsTo(m().remoteTries.lockedUntil());
    EXPECT_TRUE(left > 60 * 60 * 1000 - 2000 && left <= 60 * 60 * 1000) << left;

    // Once the lockout has run out, the code works and the count starts again.
    skipWallClock(std::chrono::milliseconds(left) - 10s);
    EXPECT_FALSE(call(QStringLiteral("2468")).granted) << "ten seconds early";
    skipWallClock(2h);
    EXPECT_TRUE(call(QStringLiteral("2468")).granted);
    EXPECT_EQ(m().remoteTries.failures(), 0);
}

TEST_F(Lockout, AGrantedAccessForgetsTheFailedTries) {
    switchOn();
    for (int i = 0; i < 4; ++i) call(QStringLiteral("1"));
    EXPECT_EQ(m().remoteTries.failures(), 4);
    EXPECT_TRUE(call(QStringLiteral("2468")).granted);
    EXPECT_EQ(m().remoteTries.failures(), 0);
    for (int i = 0; i < 4; ++i) call(QStringLiteral("9999"));
    EXPECT_FALSE(m().remoteTries.refused(now()));
    EXPECT_TRUE(call(QStringLiteral("2468")).granted) << "four in a row do not lock";
}

TEST_F(Lockout, ALockoutFromAnEarlierRunHoldsAndOnlyCallsThatKeyedDigitsCount) {
    // What a run before this one left beside the settings.
    RemoteLockout earlierRun;
    for (int i = 0; i < RemoteLockout::freeTries; ++i) earlierRun.recordFailure(now());
    switchOn();
    QSignalSpy failed(&m(), &frmMain::remoteTryFailed);
    call(QString());
    EXPECT_EQ(failed.size(), 0) << "a caller who keys nothing makes no try";
    EXPECT_FALSE(call(QStringLiteral("2468")).granted);
    EXPECT_EQ(m().remoteTries.failures(), 6);

    // Without a code nothing is tried, and nothing counts.
    m().cmdOn->click();
    setSetting(QStringLiteral("Secret"), QString());
    switchOn();
    call(QStringLiteral("2468"));
    EXPECT_EQ(failed.size(), 1);
}

TEST_F(Lockout, AFloodOfKeysIsOneFailedTryAndTheCallGoesOn) {
    switchOn();
    QSignalSpy failed(&m(), &frmMain::remoteTryFailed);
    auto c = ringingCall(5);
    advance(50);
    // Three thousand telephone-events in one burst, the code among them.
    QString burst;
    for (int i = 0; i < 3000; ++i) burst += QChar(u'0' + (i * 7) % 10);
    burst += QStringLiteral("2468");
    c->key(burst);
    settle();
    EXPECT_FALSE(m().blnRemote);
    EXPECT_EQ(m().intKeyed, 3004);
    EXPECT_TRUE(m().strDigits.size() <= RemoteCode::maxDigits) << "no ever longer string";
    EXPECT_EQ(m().lblTest->text(), QStringLiteral("DTMF Event: ") + QChar(0x2022));
    advance(4000);
    EXPECT_EQ(c->generatedDigits(), QStringLiteral("*")) << "the greeting ran to its beep";
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(m().remoteTries.failures(), 1);
}

}  // namespace
}  // namespace kestrin::test
