// The lines' passwords in a desktop keyring of the test's own (a private session bus with a
// gnome-keyring-daemon), and a provider line whose password is there registering with kamailio.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "lines/LinesFixture.h"
#include "lines/PrivateDesktop.h"
#include "platform/desktop/Keyring.h"
#include "platform/telephony/NotInService.h"
#include "platform/telephony/sip/SipLine.h"
#include "support/Kamailio.h"
#include "support/LogCapture.h"

namespace kestrin::lines {
namespace {

namespace keyring = platform::desktop::keyring;

// Base for the cases whose passwords live in the test's own keyring. The window and its forms do
// the writing, while inKeyring reads the result back directly, so what a case expects of the
// keyring never rests on what the window says about it.
class LinesKeyring : public LinesWindowTest {
  protected:
    void SetUp() override {
        // Skipping here returns before the base fixture is set up. GoogleTest then leaves out the
        // test body but still calls TearDown, so every TearDown down the hierarchy has to cope
        // with a SetUp that stopped early.
        const QString problem = keyringDaemons.ready();
        if (!problem.isEmpty()) GTEST_SKIP() << problem.toStdString();
        LinesWindowTest::SetUp();
    }
    // What the keyring holds under the key, or why nothing.
    QString inKeyring(const QString& key) {
        // Three results can be told apart: the secret itself, the keyring's reason in parentheses,
        // or this text when nothing came within ten seconds. A failed read therefore shows its
        // cause in the failed comparison.
        QString out = "(no answer)";
        QObject context;
        bool answered = false;
        keyring::read(key, &context, [&](keyring::Answer a) {
            out = a.secret ? *a.secret : "(" + a.problem + ")";
            answered = true;
        });
        QElapsedTimer waited;
        waited.start();
        // processEvents returns once nothing is pending, and its 50 ms only caps a busy pass. The
        // elapsed clock is what ends the wait when the keyring stays silent.
        while (!answered && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return out;
    }
    void save(LinesWindow& w, QPushButton* button) {
        // The spy has to exist before the click: the form's hook runs inside it and stored may be
        // emitted before it returns. The count is looked at first because wait only sees an
        // emission that comes after it is called. A failed ASSERT leaves this helper alone, and
        // the calling case goes on.
        QSignalSpy stored(&w, &LinesWindow::stored);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(stored.count() > 0 || stored.wait(10000));
    }
};

TEST_F(LinesKeyring, ANewLinesPasswordGoesToTheKeyringAndTheFileHoldsNone) {
    write(kOwnersFile);
    LinesWindow& w = open();
    // Set before the click on Add, since the form is opened and filled in while that click is
    // still being handled.
    w.formHook = [&](ProviderForm& form) {
        EXPECT_TRUE(form.chkKeyring->isChecked());
        type(form, "name", "Office");
        type(form, "registrar", "127.0.0.1:9");
        type(form, "user", "5551234");
        type(form, "password", "pw-in-keyring");
        QTest::mouseClick(form.cmdSave, Qt::LeftButton);
    };
    save(w, w.cmdAdd);
    // The owner's text stays byte for byte and the new section follows it after a blank line. The
    // section is the name in lower case, the registrar typed without a scheme is stored with sip:,
    // and keyring=yes stands where a password row would be.
    EXPECT_EQ(contents().toStdString(), std::string(kOwnersFile) +
                                            "\n[office]\nname=Office\nregistrar=sip:127.0.0.1:9\n"
                                            "user=5551234\nkeyring=yes\n");
    EXPECT_TRUE(w.lblNotice->text().contains("The password is in the keyring"))
        << w.lblNotice->text().toStdString();
    // The keyring's key is built from the section name, office, not from the displayed name
    // Office.
    EXPECT_EQ(inKeyring(keyring::lineKey("office")), "pw-in-keyring");
}

TEST_F(LinesKeyring, APlainPasswordKeepsWorkingAndIsOfferedAMoveToTheKeyring) {
    write("[p]\nname=P\nregistrar=sip:a.example.com\nuser=u\npassword=plain-old\n");
    LinesWindow& w = open();
    w.formHook = [&](ProviderForm& form) {
        EXPECT_FALSE(form.chkKeyring->isChecked());
        EXPECT_TRUE(form.lblPassword->text().contains("Tick the box to move it to the keyring"));
        // mouseClick aims at the widget's centre by default, which in a check box wider than its
        // label can miss the part that reacts. Four pixels from the left at half height lands on
        // the indicator.
        QTest::mouseClick(form.chkKeyring, Qt::LeftButton, {},
                          QPoint(4, form.chkKeyring->height() / 2));
        EXPECT_TRUE(form.chkKeyring->isChecked());
        QTest::mouseClick(form.cmdSave, Qt::LeftButton);
    };
    // Edit works on the current item, so the line has to be selected first.
    w.lstLines->setCurrentItem(w.lstLines->topLevelItem(0));
    save(w, w.cmdEdit);
    // The password row is replaced by keyring=yes although nothing was retyped: the value the form
    // took from the file is the one that moves.
    EXPECT_EQ(contents(), "[p]\nname=P\nregistrar=sip:a.example.com\nuser=u\nkeyring=yes\n");
    EXPECT_EQ(inKeyring(keyring::lineKey("p")), "plain-old");
}

// Unticking the box with the password box left empty takes the keyring's password back into the
// file; a keyring that does not give it keeps it, and the file still says where it is.
TEST_F(LinesKeyring, UntickingTheBoxMovesTheKeyringsPasswordToTheFileOrLeavesItWhereItIs) {
    // Both the starting file and the file expected after the refused move, so that comparison also
    // shows that no other key was touched.
    const std::string line = "[k]\nname=K\nregistrar=sip:a.example.com\nuser=u\nkeyring=yes\n";
    bool written = false;
    QObject context;
    // Put into the keyring directly, without the window. The answer comes through the event loop,
    // hence the flag and the wait below before anything relies on the password being there.
    keyring::write(keyring::lineKey("k"), "pw-k", &context, [&](const QString& problem) {
        EXPECT_EQ(problem, "");
        written = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
    // Writes the starting file afresh on each call, so the second run does not depend on what the
    // first one left. The notice is returned as text because the first caller unlocks the keyring
    // before checking it.
    const auto untickAndSave = [&] {
        write(QByteArray::fromStdString(line));
        LinesWindow& w = open();
        w.formHook = [&](ProviderForm& form) {
            ASSERT_TRUE(form.chkKeyring->isChecked());
            QTest::mouseClick(form.chkKeyring, Qt::LeftButton, {},
                              QPoint(4, form.chkKeyring->height() / 2));
            QTest::mouseClick(form.cmdSave, Qt::LeftButton);
        };
        w.lstLines->setCurrentItem(w.lstLines->topLevelItem(0));
        save(w, w.cmdEdit);
        return w.lblNotice->text();
    };

    // Locked only for the save. It is unlocked again before inKeyring is called, which would
    // otherwise give the reason for the refusal instead of the password.
    ASSERT_TRUE(test::PrivateKeyring::lock());
    QString notice = untickAndSave();
    ASSERT_TRUE(test::PrivateKeyring::unlock());
    EXPECT_EQ(contents().toStdString(), line);
    EXPECT_TRUE(notice.contains("The password stays in the keyring: the keyring is locked."))
        << notice.toStdString();
    EXPECT_EQ(inKeyring(keyring::lineKey("k")).toStdString(), "pw-k");

    // The same steps with the keyring unlocked: now the password row replaces keyring=yes, and the
    // keyring must no longer give pw-k, so the password is not left in both places.
    notice = untickAndSave();
    EXPECT_EQ(contents().toStdString(),
              "[k]\nname=K\nregistrar=sip:a.example.com\nuser=u\npassword=pw-k\n");
    EXPECT_TRUE(notice.contains("The password is kept in lines.ini")) << notice.toStdString();
    EXPECT_NE(inKeyring(keyring::lineKey("k")).toStdString(), "pw-k");
}

// The provider alone, its events in a log of their own, without the machine's telephony object.
class LinesKeyringKamailio : public LinesKeyring {
  protected:
    // Stands in for the base's SetUp instead of calling it, since the provider is initialized here
    // with this fixture's own event log.
    void SetUp() override {
        if (!isolated) GTEST_SKIP() << "not root: no network namespace for kamailio";
        if (siptest::kamailioBinary().isEmpty()) GTEST_SKIP() << "kamailio is not installed";
        const QString problem = keyringDaemons.ready();
        if (!problem.isEmpty()) GTEST_SKIP() << problem.toStdString();
        // Set before startLine calls loadLines, so that the configuration is looked up in the
        // fixture's folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        provider->initialize(events);
    }
    void TearDown() override {
        // Shut down here while events still exists: as a member of the derived class it is
        // destroyed before the provider, which belongs to a base.
        provider->shutdown();
        LinesKeyring::TearDown();
    }
    siptest::EventLog events;
    // The line of lines.ini in the running provider, registering as it does at start.
    std::shared_ptr<tel::sip::SipLine> startLine(const siptest::Kamailio& k) {
        write(QStringLiteral("[kr]\nname=Keyring line\nlisten=127.0.0.1:%1\nregistrar=%2\n"
                             "user=5551234\nkeyring=yes\nregistration_timeout=3\n")
                  .arg(siptest::freePort())
                  .arg(k.registrar())
                  .toUtf8());
        // Loaded back from the file just written, so the line passes through the same parsing as a
        // real one. The check below is an EXPECT because a fatal assertion cannot be used in a
        // function that returns a value.
        auto file = tel::sip::loadLines();
        EXPECT_TRUE(file.problems.isEmpty()) << file.problemText().toStdString();
        return provider->addLine(file.lines.at(0), 0);
    }
};

TEST_F(LinesKeyringKamailio, ALineRegistersWithThePasswordFromTheKeyring) {
    siptest::Kamailio k("from-the-keyring");
    k.start();
    bool written = false;
    QObject context;
    // The key's kr is the section name that startLine writes; with another one the line would not
    // find this password.
    keyring::write(keyring::lineKey("kr"), "from-the-keyring", &context,
                   [&](const QString& problem) {
                       EXPECT_EQ(problem, "");
                       written = true;
                   });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
    auto line = startLine(k);
    // The verdict has no value until the first attempt ends. After that an empty text means
    // registered and any other text is the reason, so having a value is not yet success.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->registrationVerdict().has_value(); }, 10000));
    EXPECT_EQ(line->registrationVerdict(), std::optional<QString>(""));
}

TEST_F(LinesKeyringKamailio, ALockedKeyringGivesTheReasonAndNeverAnEmptyPassword) {
    siptest::Kamailio k("from-the-keyring");
    k.start();
    // Locked before the line is added, because adding it starts the registration that asks for the
    // password.
    ASSERT_TRUE(test::PrivateKeyring::lock());
    auto line = startLine(k);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->registrationVerdict().has_value(); }, 10000));
    EXPECT_EQ(line->OutOfServiceReason().toStdString(), "the keyring is locked");
    try {
        // Asking for the registration outright must throw with the same reason. ADD_FAILURE is
        // reached only when the call returns normally.
        line->setNotificationsRegistered(true);
        ADD_FAILURE() << "registered without the keyring's password";
    } catch (const platform::Error& e) {
        EXPECT_TRUE(e.description().contains("the keyring is locked"))
            << e.description().toStdString();
    }
    // The list has an entry for each REGISTER seen, with or without credentials, so empty means
    // that not even an unauthenticated one was sent.
    EXPECT_TRUE(k.registersCarryingCredentials().empty()) << k.log().toStdString();
}

// The Lines window's Test of a line being edited, against kamailio: the box left empty leaves
// the password where it is, and Test uses it from there.
class LinesKeyringTest : public LinesKeyring {
  protected:
    void SetUp() override {
        if (!isolated) GTEST_SKIP() << "not root: no network namespace for kamailio";
        if (siptest::kamailioBinary().isEmpty()) GTEST_SKIP() << "kamailio is not installed";
        LinesKeyring::SetUp();
    }
};

TEST_F(LinesKeyringTest, TestOfAnEditedLineUsesItsStoredPasswordUnlessOneIsTyped) {
    struct Case {
        const char* what;
        const char* where;  // the password's row in lines.ini
        bool locked;        // the keyring is locked when Test is clicked
        const char* typed;  // typed in the password box; null: the box as the form filled it
        const char* verdict;
    };
    // The registrar accepts only the-right-one, so each verdict tells which password was used. In
    // the third row the keyring holds the right one and 401 shows that the typed one took
    // precedence; in the fourth the reason comes from the keyring and not from the registrar.
    const Case cases[] = {
        {"in the keyring", "keyring=yes", false, nullptr, "registered"},
        {"in lines.ini", "password=the-right-one", false, nullptr, "registered"},
        {"typed over the keyring's", "keyring=yes", false, "a-wrong-one",
         "not registered: 401 Unauthorized"},
        {"in a locked keyring", "keyring=yes", true, nullptr, "not tested: the keyring is locked"},
    };
    // Made outside the loop so that the last check covers the log of all the rows.
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left the keyring locked, and the write below needs it open.
        ASSERT_TRUE(test::PrivateKeyring::unlock());
        // A registrar for each row, so the REGISTERs counted at the end of a row are that row's
        // own.
        siptest::Kamailio k("the-right-one");
        k.start();
        bool written = false;
        QObject context;
        keyring::write(keyring::lineKey("kr"), "the-right-one", &context, [&](const QString& p) {
            EXPECT_EQ(p, "");
            written = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
        if (c.locked) {
            ASSERT_TRUE(test::PrivateKeyring::lock());
        }
        const QByteArray file =
            QStringLiteral("[kr]\nname=Edited\nregistrar=%1\nuser=5551234\n%2\n")
                .arg(k.registrar(), c.where)
                .toUtf8();
        write(file);
        LinesWindow& w = open();
        w.formHook = [&](ProviderForm& form) {
            if (c.typed) type(form, "password", c.typed);
            // Made before the click for the same reason as in save: the verdict may already be in
            // when the click returns.
            QSignalSpy tested(&form, &ProviderForm::tested);
            QTest::mouseClick(form.cmdTest, Qt::LeftButton);
            ASSERT_TRUE(tested.count() > 0 || tested.wait(15000));
            EXPECT_EQ(form.lblTest->text().toStdString(), c.verdict);
            // The stored password never shows in the form.
            EXPECT_EQ(form.field("password")->edit->text().isEmpty(),
                      !c.typed && !QByteArray(c.where).startsWith("password"));
            QTest::mouseClick(form.cmdCancel, Qt::LeftButton);
        };
        w.lstLines->setCurrentItem(w.lstLines->topLevelItem(0));
        QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
        // The form was cancelled after the test, so the file must be exactly as written.
        EXPECT_EQ(contents(), file);
        if (c.locked) {
            EXPECT_TRUE(k.registersCarryingCredentials().empty()) << k.log().toStdString();
        }
    }
    EXPECT_FALSE(log.contains("the-right-one")) << log.lines();
}

}  // namespace
}  // namespace kestrin::lines
