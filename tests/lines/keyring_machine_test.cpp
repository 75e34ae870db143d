// The machine switched on to a provider line whose password is in the keyring, registering
// with kamailio: the keyring's answer, late or refused, in the window's title and the log, and
// the line registered as soon as the keyring gives the password.
#include <gtest/gtest.h>

#include <QTest>

#include "lines/PrivateDesktop.h"
#include "platform/desktop/Keyring.h"
#include "platform/telephony/sip/SipProviderImpl.h"
#include "support/Kamailio.h"
#include "support/LogCapture.h"
#include "support/MachineFixture.h"

namespace kestrin::lines {
namespace {

namespace keyring = platform::desktop::keyring;
namespace sip = platform::telephony::sip;

const QString kTitle = QStringLiteral("Answering Machine Kestrin");
const QString kPassword = QStringLiteral("pw-from-the-keyring");

class KeyringMachine : public test::MachineFixture {
  protected:
    void SetUp() override {
        if (!isolated) GTEST_SKIP() << "not root: no network namespace for kamailio";
        if (siptest::kamailioBinary().isEmpty()) GTEST_SKIP() << "kamailio is not installed";
        const QString problem = keyringDaemons.ready();
        if (!problem.isEmpty()) GTEST_SKIP() << problem.toStdString();
        // Another case of the program may have left it locked.
        ASSERT_TRUE(test::PrivateKeyring::unlock());
        kamailio.start();
        bool written = false;
        QObject context;
        keyring::write(keyring::lineKey("kr"), kPassword, &context, [&](const QString& problem) {
            EXPECT_EQ(problem, "");
            written = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
        // The line as lines.ini has it, with the default retry wait: registering promptly
        // once the keyring is unlocked cannot be that wait's doing.
        const auto file = sip::parseLines(
            QStringLiteral("[kr]\nname=Keyring line\nlisten=127.0.0.1:%1\nregistrar=%2\n"
                           "user=5551234\nkeyring=yes\nregistration_timeout=3\n")
                .arg(siptest::freePort())
                .arg(kamailio.registrar()));
        ASSERT_TRUE(file.problems.isEmpty()) << file.problemText().toStdString();
        telephony.addProvider(std::make_shared<sip::SipProvider>(sound, file.lines));
        test::writeWav(greetFile(), test::tone(1.0));
        setSetting(QStringLiteral("Card"), QStringLiteral("Keyring line"));
        QObject::connect(&machine(), &frmMain::lineStateChanged,
                         [this](const QString& text) { states << text; });
    }
    // The QTRY macros report to Qt Test, which does not fail a GoogleTest case.
    bool titleBecomes(const QString& title) {
        return QTest::qWaitFor([&] { return machine().windowTitle() == title; }, 10000);
    }
    QString titled(const QString& state) const { return kTitle + QStringLiteral(" - ") + state; }
    // Every state the title went through, and the boxes, mention none of `words`.
    void expectNever(const QString& words) const {
        for (const QString& s : states + boxes) EXPECT_FALSE(s.contains(words)) << s.toStdString();
    }
    // The REGISTERs kamailio saw: one challenged, then one with the keyring's password taken.
    void expectRegisteredOnceWithThePassword() const {
        EXPECT_EQ(kamailio.registersCarryingCredentials(), (std::vector<bool>{false, true}))
            << kamailio.log().toStdString();
        EXPECT_FALSE(log.contains(kPassword.toStdString())) << log.lines();
    }

    test::LogCapture log;
    siptest::Kamailio kamailio{kPassword.toStdString()};
    QStringList states;
};

// The keyring answers on the GUI thread, which the first switch-on holds (the provider's
// registrations start there): the machine neither waits for it nor blames the registrar.
TEST_F(KeyringMachine, ASwitchOnBeforeTheKeyringAnswersIsNotHeldUpAndRegistersOnTheAnswer) {
    machine().cmdOn->click();
    EXPECT_TRUE(machine().isOn());
    EXPECT_EQ(machine().windowTitle().toStdString(),
              titled("not registered: waiting for the keyring").toStdString());
    ASSERT_TRUE(titleBecomes(kTitle)) << machine().windowTitle().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    expectNever("no answer within");
    expectRegisteredOnceWithThePassword();
}

TEST_F(KeyringMachine, ALockedKeyringIsTheLinesReasonUntilItIsUnlockedAndThenTheLineRegisters) {
    ASSERT_TRUE(test::PrivateKeyring::lock());
    machine().cmdOn->click();
    ASSERT_TRUE(titleBecomes(titled("not registered: the keyring is locked")))
        << machine().windowTitle().toStdString();
    EXPECT_TRUE(log.contains("The line \"Keyring line\" is not registered with " +
                             kamailio.registrar().toStdString() + ": the keyring is locked"))
        << log.lines();
    // Never a REGISTER while the password is not known.
    EXPECT_TRUE(kamailio.registersCarryingCredentials().empty()) << kamailio.log().toStdString();

    // Well before the line's retry wait of 30 s.
    ASSERT_TRUE(test::PrivateKeyring::unlock());
    ASSERT_TRUE(titleBecomes(kTitle)) << machine().windowTitle().toStdString();
    expectNever("no answer within");
    expectRegisteredOnceWithThePassword();
}

// The keyring gone while the program runs (a crash, a restart): the bus starts it again at the
// next read, locked, and the line registers once it is unlocked, well before its 30 s retry.
TEST_F(KeyringMachine, AKeyringThatWentAwayIsAskedAgainWhenItComesBack) {
    test::PrivateKeyring& daemons = test::PrivateKeyring::instance();
    ASSERT_TRUE(daemons.stop());
    struct Restart {
        test::PrivateKeyring& daemons;
        ~Restart() { daemons.start(); }
    } restart{daemons};
    machine().cmdOn->click();
    EXPECT_TRUE(machine().isOn());
    ASSERT_TRUE(titleBecomes(titled("not registered: the keyring is locked")))
        << machine().windowTitle().toStdString();
    EXPECT_TRUE(kamailio.registersCarryingCredentials().empty()) << kamailio.log().toStdString();

    ASSERT_TRUE(test::PrivateKeyring::unlock());
    ASSERT_TRUE(titleBecomes(kTitle)) << machine().windowTitle().toStdString();
    expectNever("no answer within");
    expectRegisteredOnceWithThePassword();
}

}  // namespace
}  // namespace kestrin::lines
