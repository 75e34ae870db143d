// What the owner sees of failed tries at the remote code: a notification naming the caller for
// each, and the lockout in the tray's tooltip for as long as it lasts.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/MessageWaiting.h"
#include "app/RemoteAlerts.h"
#include "platform/desktop/WallClock.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::CallerId;

class RemoteAlertsTest : public MachineFixture {
  protected:
    void SetUp() override {
        useLineWithGreeting();
        setSetting(QStringLiteral("Secret"), RemoteCode::protect(QStringLiteral("31")));
    }

    void wrongCode(std::optional<CallerId> id) {
        auto c = ringingCall(5, std::move(id));
        advance(50);
        c->key(QStringLiteral("99"));
        settle();
        c->hangUp();
        settle();
    }
};

TEST_F(RemoteAlertsTest, EachFailedTryIsAnnouncedWithItsCallerAndTheLockoutWithItsEnd) {
    RemoteAlerts alerts(machine());
    QSignalSpy shown(&alerts, &RemoteAlerts::notification);
    switchOn();
    const std::optional<CallerId> callers[] = {
        CallerId{QStringLiteral("Smith"), QStringLiteral("555")},
        CallerId{QString(), QStringLiteral("5550001")},
        CallerId{QStringLiteral("<b>Eve</b>"), QString()}, std::nullopt,
        CallerId{QStringLiteral("Mallory"), QStringLiteral("666")}};
    const char* from[] = {"Smith (555)", "5550001", "<b>Eve</b>", "an unknown caller",
                          "Mallory (666)"};
    for (int i = 0; i < 5; ++i) {
        wrongCode(callers[i]);
        ASSERT_EQ(shown.size(), i + 1);
        EXPECT_EQ(shown.last()[0].toString().toStdString(),
                  (QStringLiteral("Someone keyed a wrong remote code \u2014 from ") +
                   QString::fromLatin1(from[i]))
                      .toStdString());
        EXPECT_EQ(shown.last()[1].toString().contains(QStringLiteral("locked until")), i == 4)
            << shown.last()[1].toString().toStdString();
    }
}

TEST_F(RemoteAlertsTest, TheTooltipShowsTheLockoutUntilItEndsOrANewCodeLiftsIt) {
    RemoteAlerts alerts(machine());
    QSignalSpy changed(&alerts, &RemoteAlerts::lockoutChanged);
    switchOn();
    for (int i = 0; i < 4; ++i) wrongCode(std::nullopt);
    EXPECT_EQ(alerts.lockoutLine(), QString());
    EXPECT_EQ(changed.size(), 0);
    wrongCode(std::nullopt);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(alerts.lockoutLine().startsWith(QStringLiteral("Remote access locked until")));

    // Its end comes by the clock: the tooltip follows without any call.
    advance(15 * 60 * 1000 - 1000);
    EXPECT_FALSE(alerts.lockoutLine().isEmpty());
    advance(2000);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(alerts.lockoutLine(), QString());

    // A lockout a restart finds is shown from the start; a new code lifts it.
    wrongCode(std::nullopt);
    RemoteAlerts afterRestart(machine());
    EXPECT_FALSE(afterRestart.lockoutLine().isEmpty());
    QSignalSpy lifted(&afterRestart, &RemoteAlerts::lockoutChanged);
    machine().ResetRemoteTries();
    EXPECT_EQ(lifted.size(), 1);
    EXPECT_EQ(afterRestart.lockoutLine(), QString());
}

}  // namespace
}  // namespace kestrin::test
