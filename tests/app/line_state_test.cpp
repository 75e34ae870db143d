// A line that cannot take calls (its registrar refused it, or stopped answering) says so in the
// window's title, and the machine takes its calls again as soon as it can.
#include <gtest/gtest.h>

#include "platform/desktop/Desktop.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

const QString title = QStringLiteral("Answering Machine Kestrin");

class LineState : public MachineFixture {};

TEST_F(LineState, ALineRefusedAtSwitchOnSaysWhyAndTakesCallsOnceRegistered) {
    useLineWithGreeting();
    line->setOutOfService(QStringLiteral("403 Forbidden"));
    settle();
    switchOn();
    frmMain& m = machine();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Registering for receiving calls failed.\r")));
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\r\rThe line is not registered: 403 Forbidden")))
        << boxes[0].toStdString();
    EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&Off"));
    // Registered for the line's calls all the same, so that they come once it can take them.
    const int32_t cookie = m.lngRegister;
    EXPECT_NE(cookie, 0);
    EXPECT_TRUE(line->registered());
    EXPECT_EQ(m.windowTitle(), title + QStringLiteral(" - not registered: 403 Forbidden"));

    // Still refused, for another reason: the title follows, no further box.
    line->setOutOfService(QStringLiteral("no answer within 5 s"));
    settle();
    EXPECT_EQ(m.windowTitle(), title + QStringLiteral(" - not registered: no answer within 5 s"));

    line->setOutOfService({});
    settle();
    EXPECT_EQ(m.windowTitle(), title);
    EXPECT_EQ(m.lngRegister, cookie);
    EXPECT_EQ(line->registrations(), 1);
    EXPECT_EQ(line->unregistrations(), 0);
    EXPECT_EQ(boxes.size(), 1);

    auto call = ringingCall(5);
    advance(100);
    EXPECT_TRUE(call->answered());
}

// The box is modal: it runs the event loop until the owner closes it, and an unattended
// switch-on (at login, with the network coming up late) may leave it open for hours. The
// machine is on all that while; it follows the line and takes its calls.
TEST_F(LineState, WhileTheBoxOfARefusedSwitchOnIsOpenTheMachineIsOnAndTakesCalls) {
    useLineWithGreeting();
    line->setOutOfService(QStringLiteral("no answer within 5 s"));
    settle();
    frmMain& m = machine();
    std::shared_ptr<platform::telephony::SimCall> call;
    platform::desktop::setMsgBoxHook([&](const QString& text) {
        boxes << text;
        EXPECT_TRUE(m.isOn());
        EXPECT_EQ(m.windowTitle(),
                  title + QStringLiteral(" - not registered: no answer within 5 s"));
        // The registrar answers while the owner has not seen the box yet.
        line->setOutOfService({});
        settle();
        EXPECT_EQ(m.windowTitle(), title);
        call = ringingCall(5);
        advance(100);
    });
    switchOn();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Registering for receiving calls failed.\r")));
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->answered());
    EXPECT_EQ(m.objCall, std::static_pointer_cast<platform::telephony::ITCallInfo>(call));
    call->hangUp();
    settle();

    // And once the box is closed, as ever after.
    EXPECT_EQ(m.windowTitle(), title);
    auto next = ringingCall(5);
    advance(100);
    EXPECT_TRUE(next->answered());
    EXPECT_EQ(boxes.size(), 1) << boxes.join('|').toStdString();
}

TEST_F(LineState, ARegistrationThatLapsesWhileOnShowsUntilItIsBackAndKeepsTheCalls) {
    useLineWithGreeting();
    switchOn();
    frmMain& m = machine();
    const int32_t cookie = m.lngRegister;
    ASSERT_NE(cookie, 0);
    EXPECT_EQ(m.windowTitle(), title);

    line->setOutOfService(QStringLiteral("500 Server Error"));
    settle();
    EXPECT_EQ(m.windowTitle(), title + QStringLiteral(" - not registered: 500 Server Error"));
    EXPECT_EQ(m.notRegistered, QStringLiteral("not registered: 500 Server Error"));

    line->setOutOfService({});
    settle();
    EXPECT_EQ(m.windowTitle(), title);
    EXPECT_EQ(m.lngRegister, cookie);  // the machine's registration for calls never ended
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

TEST_F(LineState, SwitchingOffClearsTheStateAndAnOffMachineIgnoresIt) {
    useLineWithGreeting();
    line->setOutOfService(QStringLiteral("403 Forbidden"));
    settle();
    switchOn();
    frmMain& m = machine();
    m.cmdOn->click();
    EXPECT_EQ(m.windowTitle(), title);
    EXPECT_TRUE(m.notRegistered.isEmpty());

    line->setOutOfService(QStringLiteral("408 Request Timeout"));
    line->setOutOfService({});
    settle();
    EXPECT_EQ(m.windowTitle(), title);
    EXPECT_EQ(m.lngRegister, 0);
    EXPECT_FALSE(line->registered());
    EXPECT_EQ(line->registrations(), 1) << "none while off";
}

}  // namespace
}  // namespace kestrin::test
