/*
 * Drives the Lines window as a user would, with mouse clicks and typed keys, and compares
 * lines.ini, the names Setup lists and the window's notices afterwards. Hooks set before a click
 * act on the form or question that the click opens, and the stored signal tells when a save has
 * ended. The first cases cover the file, requests to open the window, and simulated modems. The
 * kamailio cases add a real registrar, whose bindings show which line values are actually
 * registered.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/LinesEntry.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "lines/LinesFixture.h"
#include "lines/LinesWindow.h"
#include "lines/LinesWindowOnDemand.h"
#include "lines/ModemForm.h"
#include "lines/ProviderForm.h"
#include "platform/sound/SoundService.h"
#include "platform/telephony/TAPI.h"
#include "platform/telephony/TelephonyService.h"
#include "platform/telephony/sip/SipLine.h"
#include "platform/telephony/sip/SipProviderImpl.h"
#include "support/Kamailio.h"
#include "support/LogCapture.h"
#include "support/PrivateNetwork.h"
#include "support/SimModem.h"

namespace {
// Runs during static initialization, before main and so before this program starts a thread. The
// result is kept because the kamailio cases skip when the namespace could not be made.
const bool isolated = kestrin::siptest::enterPrivateNetwork();
// No keyring answers here (the passwords stay in lines.ini); the keyring's own cases run in a
// program of their own with a private one.
const bool noKeyring = qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrin-bus");
// A probed modem's lock goes to a folder of the test's own, never the system's.
QTemporaryDir lockFolder;
// Objects at namespace scope in one source file are initialized in the order they are written, so
// the folder above exists by the time its path is read.
const bool ownLocks = qputenv("KESTRIN_LOCK_DIR", lockFolder.path().toUtf8());
}  // namespace

namespace kestrin::lines {
namespace {

using LinesWindowCase = LinesWindowTest;

TEST_F(LinesWindowCase, ListsTheLinesAndAddsAProviderThatSetupListsAtOnceKeepingTheFile) {
    write(kOwnersFile);
    LinesWindow& w = open();
    // The owner's file holds two sections, and a row's three columns are the name, the kind and
    // the state.
    ASSERT_EQ(w.lstLines->topLevelItemCount(), 2);
    EXPECT_EQ(w.lstLines->topLevelItem(0)->text(0), "Desk line");
    EXPECT_EQ(w.lstLines->topLevelItem(0)->text(1), "local SIP");
    EXPECT_EQ(w.lstLines->topLevelItem(1)->text(1), "voice modem");
    // The program has not taken these lines (it started before they were written).
    EXPECT_EQ(w.lstLines->topLevelItem(0)->text(2), "not in use until Kestrin starts again");

    w.formHook = [&](ProviderForm& form) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        type(form, "name", "Office");
        type(form, "registrar", "127.0.0.1:9");
        type(form, "user", "5551234");
        type(form, "password", "pw secret");
        // The listen and expires boxes are among the advanced ones. A widget counts as visible
        // only when its parents are, so the checks of the fault labels below need this section
        // open.
        QTest::keyClick(form.chkAdvanced, Qt::Key_Space);
        EXPECT_TRUE(form.advanced->isVisible());
        // Each box is checked as it is typed, in the reader's words.
        type(form, "listen", "0.0.0.0:5O70");
        // The port just typed has a capital letter O where a zero belongs, so it is not a number
        // at all.
        ProviderForm::Field& listen = *form.field("listen");
        EXPECT_TRUE(listen.fault->isVisible());
        EXPECT_EQ(listen.fault->text(), "the port is not a number from 1 to 65535");
        // 30 is a whole number but below the minimum of 60, and the same message covers both
        // mistakes.
        type(form, "expires", "30");
        EXPECT_EQ(form.field("expires")->fault->text(),
                  "not a whole number of seconds of at least 60");
        // Saved as it stands, the form is refused with the reasons and stays open.
        QTest::mouseClick(form.cmdSave, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.lblFaults->text().contains("key \"listen\""))
            << form.lblFaults->text().toStdString();
        // A number this time, but 0 lies outside 1 to 65535, so the fault stays until 5071 is
        // typed.
        type(form, "listen", "0.0.0.0:0");
        EXPECT_TRUE(listen.fault->isVisible());
        type(form, "listen", "127.0.0.1:5071");
        EXPECT_FALSE(listen.fault->isVisible());
        // An emptied box counts as not given: the fault no longer blocks Save, and the file
        // expected below has no expires row.
        form.field("expires")->edit->clear();
        QTest::mouseClick(form.cmdSave, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
    };
    // Created ahead of the click, as stored may be emitted while the click is still being handled
    // and a later wait would miss it.
    QSignalSpy stored(&w, &LinesWindow::stored);
    QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
    ASSERT_TRUE(stored.count() > 0 || stored.wait(10000));

    EXPECT_EQ(contents().toStdString(), std::string(kOwnersFile) +
                                            "\n"
                                            "[office]\n"
                                            "name=Office\n"
                                            "registrar=sip:127.0.0.1:9\n"
                                            "user=5551234\n"
                                            "password=pw secret\n"
                                            "listen=127.0.0.1:5071\n");
    // The file now holds a password, so neither the group nor others may read it; masking with the
    // two bits must leave nothing.
    EXPECT_EQ(QFile(path()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFileDevice::Permissions{});
    EXPECT_TRUE(setupNames().contains("Office")) << setupNames().join(", ").toStdString();
    EXPECT_TRUE(w.lblNotice->text().contains("Setup lists it"))
        << w.lblNotice->text().toStdString();
    ASSERT_EQ(w.lstLines->topLevelItemCount(), 3);
    EXPECT_EQ(w.lstLines->topLevelItem(2)->text(1), "SIP provider");
    // The added line was handed to the running provider, unlike the two that were in the file
    // before, so its state must differ from theirs.
    EXPECT_NE(w.lstLines->topLevelItem(2)->text(2), "not in use until Kestrin starts again");
}

TEST_F(LinesWindowCase, BeforeTheFirstSwitchOnTheProgramsLinesAreSaidToWaitForIt) {
    // The line is given to the provider before the window is made. The window's address list below
    // is empty all the same, and it is this combination that has to read as waiting for the
    // switch-on and not as needing a restart.
    startWith("[desk]\nname=Desk line\nlisten=127.0.0.1:5072\n");
    // Until the first switch-on the telephony object lists no line.
    LinesWindow w(
        LinesWindow::Services{[] { return std::vector<std::shared_ptr<tel::ITAddress>>{}; },
                              provider.get(),
                              [] { return 7u; },
                              {},
                              modems.get()});
    w.open();
    ASSERT_EQ(w.lstLines->topLevelItemCount(), 1);
    EXPECT_EQ(w.lstLines->topLevelItem(0)->text(2), "in use once the machine is switched on");
}

TEST_F(LinesWindowCase, AHandEditWhileTheWindowIsOpenIsOfferedForReloadAndNeverOverwritten) {
    write(kOwnersFile);
    LinesWindow& w = open();
    const QByteArray edited = QByteArray(kOwnersFile) + "[spare]\nlisten=127.0.0.1:5090\n";
    write(edited);
    // The change on disk is noticed through the event loop, so the button appears some time after
    // the write and has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.cmdReload->isVisible(); }, 10000));
    EXPECT_TRUE(w.lblNotice->text().contains("changed outside this window"));

    // A change made in the window on what it read before the edit is refused.
    w.formHook = [&](ProviderForm& form) {
        type(form, "name", "Office");
        type(form, "registrar", "sip.example.com");
        type(form, "user", "u");
        QTest::mouseClick(form.cmdSave, Qt::LeftButton);
    };
    QSignalSpy stored(&w, &LinesWindow::stored);
    QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
    ASSERT_TRUE(stored.count() > 0 || stored.wait(10000));
    // The stored signal came although the save was refused, so it marks the end of an attempt and
    // not its success. The file must equal the hand edit to the byte, and the provider must not
    // have been given the refused line either.
    EXPECT_EQ(contents(), edited);
    EXPECT_TRUE(w.lblNotice->text().contains("nothing was saved"));
    EXPECT_FALSE(setupNames().contains("Office"));

    QTest::mouseClick(w.cmdReload, Qt::LeftButton);
    // Two lines of the owner's and the one added by hand. That section has no name key, so the
    // list shows its section name, spare.
    ASSERT_EQ(w.lstLines->topLevelItemCount(), 3);
    EXPECT_EQ(w.lstLines->topLevelItem(2)->text(0), "spare");
    EXPECT_FALSE(w.cmdReload->isVisible());
}

TEST_F(LinesWindowCase, EditChangesTheLinesKeysAndKeepsTheRest) {
    write("[p]\nname=P\n; the provider's\nregistrar=sip:a.example.com\nuser=u\npassword=old\n");
    LinesWindow& w = open();
    w.formHook = [&](ProviderForm& form) {
        EXPECT_EQ(form.field("password")->edit->text(), "old");
        EXPECT_EQ(form.field("password")->edit->echoMode(), QLineEdit::Password);
        // Typed over the old password without clearing the box, and the file must end up with new
        // alone. The comment inside the section and the order of its keys have to survive the
        // save.
        type(form, "password", "new");
        form.field("user")->edit->clear();
        type(form, "user", "v");
        QTest::mouseClick(form.cmdSave, Qt::LeftButton);
    };
    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(0));
    QSignalSpy stored(&w, &LinesWindow::stored);
    QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
    ASSERT_TRUE(stored.count() > 0 || stored.wait(10000));
    EXPECT_EQ(contents(),
              "[p]\nname=P\n; the provider's\nregistrar=sip:a.example.com\nuser=v\npassword=new\n");
}

TEST_F(LinesWindowCase, RemoveTakesOutAConfirmedLineAndNeverTheOneTheMachineIsOn) {
    write(kOwnersFile);
    machineOn = QStringLiteral("Desk line");
    LinesWindow& w = open();
    int asked = 0;
    QMessageBox::StandardButton answer = QMessageBox::No;
    // The hook reads answer by reference, so the same hook declines the first question and accepts
    // the second once the variable is changed.
    w.confirmHook = [&](QMessageBox& box) {
        ++asked;
        QTest::mouseClick(box.button(answer), Qt::LeftButton);
    };
    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(0));
    QTest::mouseClick(w.cmdRemove, Qt::LeftButton);
    // The line the machine is on is refused before any question is asked; otherwise the count
    // would be 1.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(w.lblNotice->text().contains("switch it off")) << w.lblNotice->text().toStdString();

    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(1));
    QTest::mouseClick(w.cmdRemove, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // Answering No leaves the file as it was.
    EXPECT_EQ(contents(), kOwnersFile);
    answer = QMessageBox::Yes;
    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(1));
    QTest::mouseClick(w.cmdRemove, Qt::LeftButton);
    // The section goes from its header to its last key, while the comment that stood above the
    // header stays. Text the owner wrote outside a section's rows is not removed with it.
    EXPECT_EQ(contents(),
              "; my lines\n[local]\nname = Desk line\nlisten  =  127.0.0.1:5060\n\n"
              "# the landline\n");
    ASSERT_EQ(w.lstLines->topLevelItemCount(), 1);
    EXPECT_TRUE(w.lblNotice->text().contains("is removed")) << w.lblNotice->text().toStdString();
}

TEST_F(LinesWindowCase, OpensOnTheMachinesRequestAndOnALaterStartsLinesWord) {
    QTemporaryDir runtime;
    // The socket for handing over to a running program goes below this folder, so the case cannot
    // reach a copy running on the desktop. The old value is put back after the block for the cases
    // that follow.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        QWidget machine;
        SingleInstance running(config.filePath("home"));
        // False means that nobody was there to take the word, so this instance is now the one
        // listening. The socket used below exists only from here on.
        ASSERT_FALSE(running.handOverOrListen({QStringLiteral("show")}));
        EXPECT_FALSE(LinesEntry::answered());  // the tray and Messages window offer no entry
        // No delete follows. The check after the block expects the entry to be unanswered again
        // once the objects in it are gone.
        auto* onDemand = new LinesWindowOnDemand(
            {[this] { return telephony.addresses(); }, provider.get(), {}, {}}, running, machine);
        EXPECT_TRUE(LinesEntry::answered());
        // The window is made on the first request, so until then there is none.
        EXPECT_EQ(onDemand->window(), nullptr);

        // What `kestrin --lines` hands over to the one running on the same folder.
        QLocalSocket later;
        later.connectToServer(running.socketPath());
        // Nothing has been opened when this returns: the running instance reads the word in the
        // event loop, which the wait below keeps turning.
        later.write("show lines\n");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return onDemand->window() && onDemand->window()->isVisible(); }, 10000));
        onDemand->window()->close();
        LinesEntry::request();  // the tray's "Lines…", the Messages window's button
        EXPECT_TRUE(onDemand->window()->isVisible());
        // Closing only hid the window and the second request showed it again; had another been
        // made, the machine would have two children of this type.
        EXPECT_EQ(machine.findChildren<LinesWindow*>().size(), 1);
    }
    EXPECT_FALSE(LinesEntry::answered());
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

TEST_F(LinesWindowCase, AddsAVoiceModemProbedOnRequestWithTheReasonWhenALineCannotUseIt) {
    write(kOwnersFile);
    LinesWindow& w = open();
    test::ModemProfile voice;
    voice.compressions = {{130, "130,\"ULAW\",8,0,(8000),(0),(0)", test::SimCoding::Ulaw}};
    test::ModemProfile data = voice;
    // Voice is service class 8, the one a line selects with AT+FCLASS=8. With only 0 and 1 listed,
    // the second modem answers commands but offers no voice mode.
    data.classes = "0,1";
    test::SimModem good(voice), dataOnly(data);
    w.modemFormHook = [&](ModemForm& form) {
        // One spy serves both probes, because wait returns only on an emission that comes after it
        // is called.
        QSignalSpy probed(&form, &ModemForm::probed);
        type(form.txtName, "Landline");
        type(form.cmbDevice->lineEdit(), QString::fromStdString(dataOnly.path()));
        QTest::mouseClick(form.cmdProbe, Qt::LeftButton);
        ASSERT_TRUE(probed.wait(10000));
        EXPECT_TRUE(form.lblProbe->text().contains("has no voice mode"))
            << form.lblProbe->text().toStdString();
        // Changing the device does not start a probe. The button has to be clicked again before
        // the label speaks of this modem.
        type(form.cmbDevice->lineEdit(), QString::fromStdString(good.path()));
        QTest::mouseClick(form.cmdProbe, Qt::LeftButton);
        ASSERT_TRUE(probed.wait(10000));
        EXPECT_TRUE(form.lblProbe->text().contains("SIMULATED V.253 MODEM: voice mode, caller ID"))
            << form.lblProbe->text().toStdString();
        EXPECT_TRUE(form.lblProbe->text().contains("A line uses ULAW"));
        QTest::mouseClick(form.cmdSave, Qt::LeftButton);
    };
    QSignalSpy stored(&w, &LinesWindow::stored);
    QTest::mouseClick(w.cmdAddModem, Qt::LeftButton);
    ASSERT_TRUE(stored.count() > 0 || stored.wait(10000));
    // The section takes the name in lower case, and the modem row holds the path that was in the
    // box when Save was clicked, which is the second one tried.
    EXPECT_EQ(
        contents().toStdString(),
        std::string(kOwnersFile) + "\n[landline]\nname=Landline\nmodem=" + good.path() + "\n");
    ASSERT_EQ(w.lstLines->topLevelItemCount(), 3);
    EXPECT_EQ(w.lstLines->topLevelItem(2)->text(1), "voice modem");
}

TEST_F(LinesWindowCase, AModemLineIsTakenChangedAndDroppedWithoutARestart) {
    write(kOwnersFile);
    LinesWindow& w = open();
    test::ModemProfile voice;
    voice.compressions = {{130, "130,\"ULAW\",8,0,(8000),(0),(0)", test::SimCoding::Ulaw}};
    test::SimModem first(voice), second(voice);
    // Each modem in use leaves a file in the lock folder, so the number of files is the number of
    // modems held at that moment.
    const auto locks = [] { return QDir(lockFolder.path()).entryList(QDir::Files); };
    // Used for adding and for editing alike: both open the same form, and the button decides which
    // of the two happens.
    const auto saveModem = [&](const test::SimModem& modem, QPushButton* button) {
        w.modemFormHook = [&](ModemForm& form) {
            type(form.txtName, "Landline");
            type(form.cmbDevice->lineEdit(), QString::fromStdString(modem.path()));
            QTest::mouseClick(form.cmdSave, Qt::LeftButton);
        };
        QSignalSpy stored(&w, &LinesWindow::stored);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(stored.count() > 0 || stored.wait(10000));
    };

    // A fatal assertion inside the lambda returns only from the lambda. This wrapper makes the
    // case stop there too, before it reads rows that may not exist.
    ASSERT_NO_FATAL_FAILURE(saveModem(first, w.cmdAddModem));
    EXPECT_TRUE(w.lblNotice->text().contains("Setup lists it"))
        << w.lblNotice->text().toStdString();
    EXPECT_TRUE(setupNames().contains("Landline")) << setupNames().join(", ").toStdString();
    ASSERT_EQ(w.lstLines->topLevelItemCount(), 3);
    // Saving returns before the modem has been set up, so the state turns to ready only after a
    // while.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lstLines->topLevelItem(2)->text(2) == QString("ready"); }, 10000))
        << w.lstLines->topLevelItem(2)->text(2).toStdString();
    EXPECT_EQ(locks().size(), 1);

    // Moved to another modem: the first one is let go, the second one set up.
    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(2));
    ASSERT_NO_FATAL_FAILURE(saveModem(second, w.cmdEdit));
    EXPECT_TRUE(w.lblNotice->text().contains("in use")) << w.lblNotice->text().toStdString();
    EXPECT_TRUE(second.waitUntil([&] { return second.received("AT+FCLASS=8"); }));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w.lstLines->topLevelItem(2)->text(2) == QString("ready"); }, 10000))
        << w.lstLines->topLevelItem(2)->text(2).toStdString();
    // Still one: the second modem's lock was added and the first one's removed. Two files would
    // mean that the old modem is still held.
    EXPECT_EQ(locks().size(), 1) << locks().join(", ").toStdString();
    // The line was replaced under the same name and not added beside the old one.
    EXPECT_EQ(setupNames().count("Landline"), 1);

    w.confirmHook = [](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton);
    };
    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(2));
    QTest::mouseClick(w.cmdRemove, Qt::LeftButton);
    // The blank line that was put in front of the section when it was added stays behind, hence
    // the extra line break after the owner's text.
    EXPECT_EQ(contents().toStdString(), std::string(kOwnersFile) + "\n");
    EXPECT_FALSE(setupNames().contains("Landline"));
    // Removing the line gives up its modem at once, with no wait between the click and this check.
    EXPECT_TRUE(locks().isEmpty()) << locks().join(", ").toStdString();
}

// For the cases that need a registrar. The helpers edit a line by its row in the list and ask
// kamailio directly what is registered, so a case does not depend on the window's own account.
class LinesWindowKamailio : public LinesWindowTest {
  protected:
    void SetUp() override {
        // Checked before the base's SetUp, so nothing is set up for a case that cannot run.
        if (!isolated) GTEST_SKIP() << "not root: no network namespace for kamailio";
        if (siptest::kamailioBinary().isEmpty()) GTEST_SKIP() << "kamailio is not installed";
        LinesWindowTest::SetUp();
    }
    // Whether the registrar holds a binding for the user: it then hands the probe to the line.
    static bool bound(const siptest::Kamailio& k, const char* user) {
        const int status =
            k.probeBinding("sip:" + std::string(user) + "@127.0.0.1:" + std::to_string(k.port()));
        // Both are answers from a line that was reached: 200 accepts and 480 says it is
        // unavailable for now. Any other status counts as no binding.
        return status == 200 || status == 480;
    }
    static QString providerLine(const siptest::Kamailio& k) {
        // The listening port is fixed, so a replaced line needs the very port its predecessor
        // held. The cases that change a line in use depend on this.
        return QStringLiteral(
                   "[p]\nname=Provider\nregistrar=%1\nuser=5551234\n"
                   "password=the-right-one\nlisten=127.0.0.1:5071\nkeepalive=0\n")
            .arg(k.registrar());
    }
    // Edits the line in `row` through its form: the boxes typed over, then Save.
    void editLine(int row, const std::vector<std::pair<const char*, QString>>& boxes) {
        // The boxes are given by their key in lines.ini, and those not named keep what the form
        // filled in, so a case lists only what changes.
        window->formHook = [&](ProviderForm& form) {
            for (const auto& [key, text] : boxes) type(form, key, text);
            QTest::mouseClick(form.cmdSave, Qt::LeftButton);
        };
        window->lstLines->setCurrentItem(window->lstLines->topLevelItem(row));
        QSignalSpy stored(window.get(), &LinesWindow::stored);
        QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
        ASSERT_TRUE(stored.count() > 0 || stored.wait(10000));
    }
    QString state(int row) const { return window->lstLines->topLevelItem(row)->text(2); }
};

TEST_F(LinesWindowKamailio, TestRegistersWithTheFormsValuesWithoutSavingThem) {
    siptest::Kamailio k("the-right-one");
    k.start();
    write(kOwnersFile);
    LinesWindow& w = open();
    w.formHook = [&](ProviderForm& form) {
        type(form, "name", "Provider");
        // Typed without a scheme, as a user would; the port is the one this kamailio was started
        // on.
        type(form, "registrar", QStringLiteral("127.0.0.1:%1").arg(k.port()));
        type(form, "user", "5551234");
        type(form, "password", "a-wrong-one");
        // A registrar on the same machine may answer before the click returns: the verdict is
        // then in already.
        QSignalSpy tested(&form, &ProviderForm::tested);
        QTest::mouseClick(form.cmdTest, Qt::LeftButton);
        ASSERT_TRUE(tested.count() > 0 || tested.wait(15000));
        EXPECT_EQ(form.lblTest->text(), "not registered: 401 Unauthorized");
        type(form, "password", "the-right-one");
        // Drops the first verdict. Otherwise the count would still be above zero and the old
        // result would be read in place of the second.
        tested.clear();
        QTest::mouseClick(form.cmdTest, Qt::LeftButton);
        ASSERT_TRUE(tested.count() > 0 || tested.wait(15000));
        EXPECT_EQ(form.lblTest->text(), "registered");
        // The form keeps the owner's values whatever the outcome.
        EXPECT_EQ(form.field("password")->edit->text(), "the-right-one");
        EXPECT_EQ(form.field("user")->edit->text(), "5551234");
        QTest::mouseClick(form.cmdCancel, Qt::LeftButton);
    };
    QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
    // Two tests ran, one of them successful, and still neither the file nor Setup's list has the
    // line.
    EXPECT_EQ(contents(), kOwnersFile);
    EXPECT_FALSE(setupNames().contains("Provider"));
}

TEST_F(LinesWindowKamailio, AChangeToTheLineInUseWaitsForTheNextSwitchOnAndAnyOtherAppliesAtOnce) {
    siptest::Kamailio k("the-right-one");
    k.start();
    test::LogCapture log;
    startWith(providerLine(k).toUtf8());
    // The first registration has to be in place before the edit, or its later removal would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bound(k, "5551234"); }, 10000));
    // The name the machine would look for at a switch-on. It is stored here so that the case can
    // check further down that it follows the line's rename.
    settings::write(settings::Card, QStringLiteral("Provider"));
    machineOn = QStringLiteral("Provider");
    LinesWindow& w = open();
    // Holding the pointer keeps the old line alive, so a replacement cannot be created at the same
    // address and pass for it.
    const auto before = provider->lines().front();

    ASSERT_NO_FATAL_FAILURE(editLine(0, {{"name", "Office"}, {"user", "5559876"}}));
    EXPECT_TRUE(w.lblNotice->text().contains("applies when the machine is next switched on"))
        << w.lblNotice->text().toStdString();
    // The row says that the file and the running line differ, while the provider, Setup's names
    // and the registrar still have the old values.
    EXPECT_EQ(state(0), "changed: the change applies at the next switch-on");
    EXPECT_EQ(provider->lines().front(), before);
    EXPECT_EQ(setupNames(), QStringList{"Provider"});
    EXPECT_TRUE(bound(k, "5551234"));
    // Nor does anything else the machine does while on it.
    w.machineSwitched();
    // machineSwitched was called with machineOn still naming the line, so being told of a switch
    // is not enough: the window also asks which line is in use.
    EXPECT_EQ(provider->lines().front(), before);

    // Switched off: the new values register and the old registration is removed.
    machineOn.clear();
    // Called after machineOn is cleared, because the window asks for the machine's line during
    // this call. In the other order the change would go on waiting.
    w.machineSwitched();
    EXPECT_EQ(setupNames(), QStringList{"Office"});
    EXPECT_EQ(settings::stored(settings::Card), "Office");
    // Both halves are needed: the new user bound, and the old one no longer so. They come about
    // through separate REGISTERs, so the two are polled together until they hold at once.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return bound(k, "5559876") && !bound(k, "5551234"); }, 10000));
    // The old stack stayed for the answer to its unregistering REGISTER (which the new one, on
    // the same port, would not know).
    EXPECT_FALSE(log.contains("unhandeled response")) << log.lines();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state(0) == QString("registered"); }, 10000))
        << state(0).toStdString();

    // Off the machine's line, a change applies at once.
    ASSERT_NO_FATAL_FAILURE(editLine(0, {{"password", "a-wrong-one"}}));
    // The machine is on no line now, so the save itself replaces the running one and no switch is
    // needed.
    EXPECT_TRUE(w.lblNotice->text().contains("saved and in use"))
        << w.lblNotice->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state(0) == QString("not registered: 401 Unauthorized"); }, 15000))
        << state(0).toStdString();
    // The registrar refused the new password, and the binding made with the old one must not
    // remain, or calls would still be sent to a line that reports itself unregistered.
    EXPECT_FALSE(bound(k, "5559876"));
}

// Changed again while the old values are still unregistering: the newest values alone follow,
// once the port is free.
TEST_F(LinesWindowKamailio, ALineChangedTwiceInARowEndsWithTheNewestValuesAlone) {
    siptest::Kamailio k("the-right-one");
    k.start();
    startWith(providerLine(k).toUtf8());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bound(k, "5551234"); }, 10000));
    // A copy of the running line's values with only the user changed, so both replacements ask for
    // the same port.
    tel::sip::LineConfig line = provider->lines().front()->config();
    line.user = QStringLiteral("5550001");
    provider->replaceLine(QStringLiteral("p"), line);
    line.user = QStringLiteral("5550002");
    // Follows with no event loop in between, so the first replacement has had no chance to finish.
    // The line is named by its section, p, which stays the same through both changes.
    const auto newest = provider->replaceLine(QStringLiteral("p"), line);
    ASSERT_TRUE(newest);
    EXPECT_EQ(setupNames(), QStringList{"Provider"});
    // A verdict that is not in yet does not compare equal to an empty text, so this waits for a
    // registration that succeeded and not merely for one that has not failed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return newest->registrationVerdict() == QString(); }, 10000))
        << newest->OutOfServiceReason().toStdString();
    EXPECT_TRUE(bound(k, "5550002"));
    // The values in the middle were replaced before their turn came, and must not be left
    // registered beside the newest.
    EXPECT_FALSE(bound(k, "5550001"));
    EXPECT_FALSE(bound(k, "5551234"));
}

TEST_F(LinesWindowKamailio, ARemovedLineLeavesSetupsListAndTheRegistrar) {
    siptest::Kamailio k("the-right-one");
    k.start();
    // A second line stands beside the provider's, to show that removing one leaves the other in
    // the file and in Setup's list.
    startWith((providerLine(k) + "[local]\nname=Desk line\nlisten=127.0.0.1:5060\n").toUtf8());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bound(k, "5551234"); }, 10000));
    LinesWindow& w = open();
    w.confirmHook = [](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton);
    };
    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(0));
    QTest::mouseClick(w.cmdRemove, Qt::LeftButton);
    EXPECT_EQ(contents(), "[local]\nname=Desk line\nlisten=127.0.0.1:5060\n");
    EXPECT_TRUE(w.lblNotice->text().contains("Setup no longer lists it"))
        << w.lblNotice->text().toStdString();
    EXPECT_EQ(setupNames(), QStringList{"Desk line"});
    // The file and Setup's list change at once, but the registrar forgets the line only when the
    // unregistering REGISTER has reached it, so this one is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bound(k, "5551234"); }, 10000));
}

}  // namespace
}  // namespace kestrin::lines
