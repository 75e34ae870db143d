/*
 * Switches the machine on and off, or closes its window, against simulated lines and stored
 * settings. Each test puts its lines and settings in place first, because the settings are read at
 * the switch-on, then looks at the machine's fields and buttons, the texts collected in boxes and
 * the line's counts of registrations and unregistrations. A bad setting, a device that is not
 * found or a failing telephony object leaves the machine off with one box, while a refused
 * registration shows its box and still leaves it on. The closing tests check that nothing stays
 * registered or half stored.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/Settings.h"
#include "platform/desktop/Settings.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::SimLineConfig;

class Switching : public MachineFixture {};

// There is a line, but no Card was ever stored, so the name looked for is empty and matches
// nothing. The defaults are loaded before that search fails, which is why they can be read here.
TEST_F(Switching, FirstSwitchOnWithNoSettingsLoadsDefaultsAndFindsNoDevice) {
    addLine({});
    switchOn();
    frmMain& m = machine();
    EXPECT_EQ(m.m_len, 60);
    EXPECT_EQ(m.intNumRings, 5);
    EXPECT_EQ(m.intTollSaver, 3);
    EXPECT_FALSE(m.intSecret.has_value());
    EXPECT_EQ(m.strCard, QString());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Can not find selected device, choose Setup")});
    EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&On"));
    EXPECT_TRUE(m.cmdSetup->isEnabled());
    EXPECT_TRUE(m.gobjTapi) << "the telephony object stays created";
}

TEST_F(Switching, SwitchOnRegistersDisablesButtonsAndSwitchOffUndoesIt) {
    useLine();
    switchOn();
    frmMain& m = machine();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&Off"));
    // Addresses count from 1, so the only line is 1 and not 0. In lngRegister, 0 stands for "not
    // registered".
    EXPECT_EQ(m.intAddress, 1);
    EXPECT_NE(m.lngRegister, 0);
    EXPECT_EQ(line->registrations(), 1);
    for (QPushButton* b : {m.cmdSetup, m.cmdPlay, m.cmdRepeat, m.cmdStop, m.cmdGreeting})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // The same button switches off. All that the switch-on set must be undone: the registration,
    // the address, the wave device names and the five locked buttons.
    m.cmdOn->click();
    EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&On"));
    EXPECT_EQ(m.lngRegister, 0);
    EXPECT_EQ(line->unregistrations(), 1);
    EXPECT_FALSE(m.objAddress);
    EXPECT_TRUE(m.strWaveIn.isEmpty());
    EXPECT_TRUE(m.strWaveOut.isEmpty());
    for (QPushButton* b : {m.cmdSetup, m.cmdPlay, m.cmdRepeat, m.cmdStop, m.cmdGreeting})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

// "line one" differs from the setting only in case and is passed over. The second and third lines
// both match, and the search stops at the second, hence address 2.
TEST_F(Switching, AddressIsFoundByExactNameAndTheFirstOfTwinsWins) {
    SimLineConfig a, b, c;
    a.name = QStringLiteral("line one");
    b.name = QStringLiteral("Line One");
    c.name = QStringLiteral("Line One");
    addLine(a);
    auto second = addLine(b);
    addLine(c);
    setSetting(QStringLiteral("Card"), QStringLiteral("Line One"));
    switchOn();
    EXPECT_EQ(machine().intAddress, 2);
    EXPECT_EQ(second->registrations(), 1);
}

// A refused registration does not stop the switch-on: the caption becomes &Off while lngRegister
// stays 0. Switching off must then skip the unregistering, as there is nothing to undo.
TEST_F(Switching, FailedRegistrationShowsItsMessageAndSwitchesOnWithoutUnregistering) {
    SimLineConfig c;
    c.name = QStringLiteral("Data modem");
    c.registrationFails = true;
    line = addLine(c);
    setSetting(QStringLiteral("Card"), c.name);
    switchOn();
    frmMain& m = machine();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0],
              QStringLiteral("Registering for receiving calls failed.\rIf you have a data "
                             "modem, replace it with a voice modem. Quit the app and try "
                             "again.\r\rThe line cannot take voice calls."));
    EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&Off"));
    EXPECT_EQ(m.lngRegister, 0);
    m.cmdOn->click();
    EXPECT_EQ(line->unregistrations(), 0);
}

// A half goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Blanks around the number are
// ignored, an exponent is read (1e2 is 100), and both ends of the 16-bit range are still accepted.
TEST_F(Switching, SettingsConvertLikeNumbersWithHalvesToEven) {
    useLine();
    struct Case {
        const char* stored;
        int16_t loaded;
    } cases[] = {{"2.5", 2},         {"3.5", 4},       {" 7 ", 7},
                 {"-32768", -32768}, {"32767", 32767}, {"1e2", 100}};
    for (const Case& c : cases) {
        setSetting(QStringLiteral("NumRings"), QString::fromLatin1(c.stored));
        switchOn();
        EXPECT_EQ(machine().intNumRings, c.loaded) << c.stored;
        // Off again, so that the next switchOn() is a real switch-on and reads the newly stored
        // text.
        machine().cmdOn->click();
    }
}

// Announce lives in [Additions], beside the five: absent it is on, and a text that is no switch
// keeps it on and says so in the log rather than stopping the switch-on.
TEST_F(Switching, AnnounceIsReadFromTheAdditionsGroup) {
    useLine();
    struct Case {
        const char* stored;  // nullptr: absent
        bool on;
    } cases[] = {{nullptr, true},  {"0", false}, {" Off ", false}, {"no", false},
                 {"FALSE", false}, {"1", true},  {"yes", true},    {"maybe", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        // The absent case has to come first: once a text is saved, it stays stored for the cases
        // after it.
        if (c.stored)
            platform::desktop::SaveSetting(settings::application, settings::additions,
                                           QStringLiteral("Announce"), QLatin1String(c.stored));
        // Set to the opposite of what is expected, so the check passes only if the switch-on wrote
        // the field. "maybe" therefore has to turn it on, not just leave it as it was.
        machine().blnAnnounce = !c.on;
        switchOn();
        EXPECT_TRUE(machine().isOn());
        EXPECT_EQ(machine().blnAnnounce, c.on);
        machine().cmdOn->click();
    }
}

TEST_F(Switching, ASettingThatIsNoNumberStopsTheSwitchOnWithANamedMessage) {
    useLine();
    // No number at all, one above the 16-bit maximum, one below the minimum, and an empty text.
    // Stored but empty is an error, unlike an absent setting, which takes its default.
    for (const char* bad : {"abc", "32768", "-40000", ""}) {
        boxes.clear();
        setSetting(QStringLiteral("NumRings"), QString::fromLatin1(bad));
        switchOn();
        EXPECT_EQ(machine().cmdOn->text(), QStringLiteral("&On")) << bad;
        ASSERT_EQ(boxes.size(), 1) << bad;
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("NumRings"))) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(bad))));
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Setup")));
    }
}

// Two checks follow each other, and the message names the range of the one that failed. "abc" is
// no number and gets the general 16-bit range; 0, -5 and 3601 are numbers, but lie outside 1 to
// 3600.
TEST_F(Switching, AMaxMessageLengthOutsideItsRangeStopsTheSwitchOnWithANamedMessage) {
    useLine();
    for (const char* bad : {"0", "-5", "3601", "abc"}) {
        boxes.clear();
        setSetting(QStringLiteral("MaxMessage"), QString::fromLatin1(bad));
        switchOn();
        EXPECT_EQ(machine().cmdOn->text(), QStringLiteral("&On")) << bad;
        const bool number = QString::fromLatin1(bad) != QLatin1String("abc");
        EXPECT_EQ(boxes, QStringList{QStringLiteral("The setting MaxMessage holds \"%1\", which is "
                                                    "not a whole number %2.\rChoose Setup to "
                                                    "correct it.")
                                         .arg(QString::fromLatin1(bad),
                                              number ? QStringLiteral("from 1 to 3600")
                                                     : QStringLiteral("from -32768 to 32767"))});
    }
    // The upper end belongs to the range: 3600 switches on where 3601 did not.
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("3600"));
    switchOn();
    EXPECT_EQ(machine().cmdOn->text(), QStringLiteral("&Off"));
}

TEST_F(Switching, ABrokenRemoteCodeIsNamedButNeverShown) {
    useLine();
    // No keypad keys a sign, a point or an eleventh digit: such a code can never work.
    for (const char* bad : {"12a4", "-12", "1.5", "12345678901"}) {
        boxes.clear();
        setSetting(QStringLiteral("Secret"), QString::fromLatin1(bad));
        switchOn();
        ASSERT_EQ(boxes.size(), 1) << bad;
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Secret")));
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("digits"))) << boxes[0].toStdString();
        // Other settings are quoted in their message, but the remote code is a secret and the box
        // may be seen by others, so its text must not appear anywhere in it.
        EXPECT_FALSE(boxes[0].contains(QString::fromLatin1(bad))) << boxes[0].toStdString();
        EXPECT_EQ(machine().cmdOn->text(), QStringLiteral("&On"));
    }
}

// The line itself is usable, so only the creation can fail. Its description is shown as it stands,
// and gobjTapi stays empty.
TEST_F(Switching, FailingTelephonyObjectShowsItsDescriptionAndStaysOff) {
    useLine();
    telephony.setCreateFailure(QStringLiteral("No telephony service."));
    switchOn();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("No telephony service.")});
    EXPECT_EQ(machine().cmdOn->text(), QStringLiteral("&On"));
    EXPECT_FALSE(machine().gobjTapi);
}

// The telephony object comes into being at the first switch-on, so closing before that must cope
// with having none. Neither count can be negative, so a sum of 0 means both are 0.
TEST_F(Switching, CloseBeforeAnyTelephonyObjectMakesNoTelephonyCall) {
    useLine();
    machine().close();
    EXPECT_FALSE(sim->initialized());
    EXPECT_EQ(line->registrations() + line->unregistrations(), 0);
}

TEST_F(Switching, CloseUnregistersAndShutsTheTelephonyObjectDown) {
    useLine();
    switchOn();
    machine().close();
    EXPECT_EQ(line->unregistrations(), 1);
    EXPECT_FALSE(sim->initialized());
}

TEST_F(Switching, CloseDuringACallHangsUpStoresTheMessageCompleteAndUnregisters) {
    useLine();
    writeWav(greetFile(), tone(1.0));
    for (bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "while recording" : "during the greeting");
        // A machine of its own for each pass, because the pass ends by closing it.
        frmMain m(frmMain::Services{telephony, sound});
        m.cmdOn->click();
        ASSERT_TRUE(m.isOn());
        auto call = ringingCall(
            5, platform::telephony::CallerId{QStringLiteral("Smith"), QStringLiteral("555")});
        call->speak(tone(10));
        // The greeting lasts one second. 500 ms falls within it, with nothing recorded yet; 3300
        // ms leaves more than two seconds of recording after the greeting and the beep.
        advance(recording ? 3300 : 500);
        ASSERT_EQ(m.stream.capturing(), recording);
        // The counts run on through both passes. Closing must leave this one unchanged and bring
        // the unregistrations level with it, so that every registration made so far has been
        // undone.
        const int registrations = line->registrations();
        m.close();
        EXPECT_EQ(call->disconnectCode(), platform::telephony::DC_NORMAL);
        EXPECT_EQ(line->registrations(), registrations) << "no new registration on the way out";
        EXPECT_EQ(line->unregistrations(), registrations);
        EXPECT_FALSE(sim->initialized());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        const QStringList stored = messages();
        if (recording) {
            ASSERT_EQ(stored.size(), 1);
            EXPECT_TRUE(stored[0].endsWith(QStringLiteral(",Smith,555.wav")));
            // Two whole seconds and what the caller said of the third: complete, not cut.
            EXPECT_GT(QFileInfo(messagesDir() + u'/' + stored[0]).size(), 44 + 2 * 16000);
            // The temporary recording must be gone once the message is stored under its own name.
            EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/tmp.tmp")));
        } else {
            EXPECT_TRUE(stored.isEmpty());
        }
        QDir(messagesDir()).removeRecursively();
    }
}

// The code is compared digit by digit and not as a number: 042 is not 42, and 007 is not 7. A
// conversion to an integer on the way would lose the leading zeros.
TEST_F(Switching, RemoteCodeIsReadFromPlainDigitsAndProtectedForm) {
    useLine();
    setSetting(QStringLiteral("Secret"), QStringLiteral("042"));
    switchOn();
    ASSERT_TRUE(machine().intSecret.has_value());
    EXPECT_TRUE(machine().intSecret->matches("042"));
    EXPECT_FALSE(machine().intSecret->matches("42"));
    machine().cmdOn->click();

    // The protected form must load to the same code as plain digits would, leading zeros included.
    setSetting(QStringLiteral("Secret"), RemoteCode::protect("007"));
    switchOn();
    ASSERT_TRUE(machine().intSecret.has_value());
    EXPECT_TRUE(machine().intSecret->matches("007"));
    EXPECT_FALSE(machine().intSecret->matches("7"));
}

}  // namespace
}  // namespace kestrin::test
