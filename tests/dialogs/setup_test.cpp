/*
 * Drives the Setup dialog the way a user does, by clicking the main window's Setup button and
 * sending keys and clicks to the dialog's controls, then checks what was shown, what the settings
 * store holds and, in places, what the main window took over. Each test arranges simulated phone
 * lines and stored settings first, since the dialog reads both as it opens. The fixture's open()
 * installs a hook that runs the test's steps while the dialog is up, so expectations inside those
 * steps count only if the dialog really appeared. The store, the recorded message boxes and the
 * beep count are shared by successive openings within a test, which is why loops over cases reset
 * them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QStyleOptionFrame>
#include <QTest>

#include "app/Settings.h"
#include "dialogs/dlgSetup.h"
#include "messages/RemoteLockout.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/WallClock.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::desktop::mousePointer;
using platform::desktop::vbDefault;
using platform::desktop::vbHourglass;
using platform::telephony::SimLine;
using platform::telephony::SimLineConfig;

// The default provider is one the dialog does not exclude, so a line made from a name alone is
// offered in the list. Tests pass another provider to have the line filtered out or to probe the
// exact match.
SimLineConfig lineNamed(const QString& name, const QString& provider = "simline.tsp") {
    SimLineConfig c;
    c.name = name;
    c.provider = provider;
    return c;
}

// A line that notes the mouse pointer when the dialog asks for its provider, and can fail there.
class ProbeLine : public SimLine {
  public:
    ProbeLine() : SimLine(lineNamed("Probe"), nullptr) {}
    QString ServiceProviderName() override {
        // The pointer is noted before the throw, so the failing case can still prove that the
        // hourglass was up when the line was asked.
        pointerSeen = mousePointer();
        if (fails) throw platform::Error(QStringLiteral("The provider is gone."));
        return SimLine::ServiceProviderName();
    }
    // Stays -1 until the dialog asks for the provider, which tells "never asked" apart from either
    // pointer shape the tests expect.
    int pointerSeen = -1;
    bool fails = false;
};

// Hands out the same line object on every call, so a test that keeps its own pointer can change
// how the line behaves between two openings of the dialog.
class ProbeProvider : public platform::telephony::Provider {
  public:
    explicit ProbeProvider(std::shared_ptr<ProbeLine> line) : line_(std::move(line)) {}
    void initialize(platform::telephony::EventSink&) override {}
    void shutdown() override {}
    std::vector<std::shared_ptr<platform::telephony::ITAddress>> addresses() override {
        return {line_};
    }

  private:
    std::shared_ptr<ProbeLine> line_;
};

class SetupDialog : public MachineFixture {
  protected:
    ~SetupDialog() override {
        // The hook is static and outlives the fixture. open() clears it itself, but an exception
        // passing through the click would skip that, and the next test would inherit a hook
        // pointing at dead locals.
        dlgSetup::setExecHook(nullptr);
        // The default locale belongs to the whole process. The decimal separator test changes it,
        // and later tests would read numbers by German rules if it were left so.
        QLocale::setDefault(QLocale::c());
    }

    // Clicks Setup and lets `drive` work the open dialog; returns how often it was shown.
    int open(const std::function<void(dlgSetup&)>& drive = [](dlgSetup&) {}) {
        int shown = 0;
        // The lambda holds references to the local counter and to `drive`, so it may be installed
        // only while this call is running.
        dlgSetup::setExecHook([&](dlgSetup& d) {
            ++shown;
            // Activation and the pending events come before `drive`, because focus is settled only
            // once the window is active, and the tests ask for the focus widget and send keys by
            // it.
            d.activateWindow();
            QApplication::processEvents();
            drive(d);
        });
        // The click returns only after the hook has run, so the count is final on the next lines.
        // It stays 0 when the dialog fails before it is shown, and that is how the failure tests
        // notice it.
        machine().cmdSetup->click();
        dlgSetup::setExecHook(nullptr);
        return shown;
    }

    // The five settings as the store holds them, in their order.
    QStringList stored() const {
        // The expected lists in the tests rely on the order length, rings, toll saver, remote
        // code, line name. A setting that is absent reads as an empty text here, the same as one
        // stored empty.
        QStringList s;
        for (const Setting& k : settings::all) s << setting(settings::key(k));
        return s;
    }

    // Selects the whole text of a box and types over it, one key at a time.
    static void retype(QLineEdit* box, const QString& text) {
        // The first key replaces the selection and each further key is a change of its own, so the
        // box's check sees every step: "90" passes through "9". A text whose beginning is refused,
        // such as "-5", therefore needs paste() instead. An empty text sends no key and leaves the
        // old text selected.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    // Selects the whole text of a box and pastes over it, all at once.
    static void paste(QLineEdit* box, const QString& text) {
        // The text reaches the box as a single change, so the check judges it whole. This
        // overwrites the clipboard of the application, which no test here relies on afterwards.
        QApplication::clipboard()->setText(text);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
};

// --- Opening -----------------------------------------------------------------------------------

TEST_F(SetupDialog, FirstClickCreatesTheTelephonyObjectAndLaterClicksReuseIt) {
    addLine({});
    // Keeping a shared pointer holds the first object alive, so a newly created one could not land
    // at the same address and pass for it in the comparisons below.
    std::shared_ptr<platform::telephony::TAPI> first;
    EXPECT_EQ(open([&](dlgSetup& d) {
                  first = machine().gobjTapi;
                  EXPECT_TRUE(d.isVisible());
                  EXPECT_TRUE(d.isModal());
                  EXPECT_EQ(mousePointer(), vbDefault) << "the Load ends the hourglass";
              }),
              1);
    // Ends the test if the steps never ran; otherwise the later comparisons could succeed between
    // two null pointers.
    ASSERT_TRUE(first);
    open([&](dlgSetup&) { EXPECT_EQ(machine().gobjTapi, first); });
    EXPECT_EQ(machine().gobjTapi, first);
}

// Qt lists hidden top-level widgets too, hence the test for visibility. A visible main window
// would count as well, so this suits only tests that leave it hidden.
bool anyWindowShown() {
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
}

// Opens twice with the same probe line, first working and then failing, to show that the pointer
// goes back to the default on both ways out of the examination.
TEST_F(SetupDialog, HourglassLastsWhileTheLinesAreExaminedAndEndsWhenThatFails) {
    auto probe = std::make_shared<ProbeLine>();
    telephony.addProvider(std::make_shared<ProbeProvider>(probe));
    EXPECT_EQ(open(), 1);
    EXPECT_EQ(probe->pointerSeen, vbHourglass);
    EXPECT_EQ(mousePointer(), vbDefault);

    probe->fails = true;
    // Cleared so that the hourglass noted by the first opening cannot stand in for one that the
    // second opening never showed.
    probe->pointerSeen = -1;
    // The error raised by the line ends the opening quietly: no dialog, and below also no message
    // box and no window left on the screen.
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(probe->pointerSeen, vbHourglass);
    EXPECT_EQ(mousePointer(), vbDefault);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_FALSE(anyWindowShown());
}

TEST_F(SetupDialog, NoTelephonyObjectOrUnreadableCapabilitiesShowNothing) {
    telephony.setCreateFailure(QStringLiteral("No telephony service."));
    addLine({});
    EXPECT_EQ(open(), 0);
    EXPECT_FALSE(machine().gobjTapi);
    EXPECT_EQ(mousePointer(), vbDefault);

    // The null text lifts the failure, so the same click now gets as far as creating the telephony
    // object and stumbles only later, over a line.
    telephony.setCreateFailure(QString());
    SimLineConfig broken = lineNamed("Broken");
    // The line added earlier is still there and readable; a single line whose capabilities cannot
    // be read is enough to keep the dialog from opening.
    broken.capabilitiesFail = true;
    addLine(broken);
    EXPECT_EQ(open(), 0);
    // The object outlives the failed opening. Only the dialog is given up, not the telephony
    // connection made for it.
    EXPECT_TRUE(machine().gobjTapi);
    EXPECT_EQ(mousePointer(), vbDefault);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_FALSE(anyWindowShown());
}

// --- The list of lines ------------------------------------------------------------------------

QStringList listed(const dlgSetup& d) {
    // Reads the entries in display order, so comparing with an expected list checks the order and
    // duplicates as well as the names.
    QStringList l;
    for (int i = 0; i < d.cmbDevice->count(); ++i) l << d.cmbDevice->itemText(i);
    return l;
}

// Eleven lines go in and five come out: four fall to their provider's name, one has no audio and
// one has no terminals. "Zeta" stays before "Alpha", so the list keeps the order of the lines and
// is not sorted.
TEST_F(SetupDialog, OffersOnlyVoiceLinesWithTerminalsInTheirOrderAndExcludesFourProvidersExactly) {
    SimLineConfig noAudio = lineNamed("Fax");
    // This value lacks the audio bit, so the line is dropped. The later line carries the same bit
    // together with audio and is kept, which shows that the dialog tests for the bit and does not
    // compare the whole value.
    noAudio.mediaTypes = 0x10;
    SimLineConfig noTerminals = lineNamed("No terminals");
    noTerminals.terminalSupport = false;
    SimLineConfig audioAndMore = lineNamed("Voice and data");
    audioAndMore.mediaTypes = platform::telephony::TAPIMEDIATYPE_AUDIO | 0x10;
    // The provider names are compared exactly: "h323.tsp" is excluded, while "H323.TSP" differs in
    // case and "h323.tsp2" by one character, and both stay.
    for (const SimLineConfig& c :
         {lineNamed("Zeta"), lineNamed("Modem", "kmddsp.tsp"), lineNamed("NDIS", "ndptsp.tsp"),
          lineNamed("Conference", "ipconf.tsp"), lineNamed("H.323", "h323.tsp"),
          lineNamed("Loud H.323", "H323.TSP"), lineNamed("Longer", "h323.tsp2"), noAudio,
          noTerminals, audioAndMore, lineNamed("Alpha")})
        addLine(c);
    open([](dlgSetup& d) {
        EXPECT_EQ(listed(d),
                  QStringList({"Zeta", "Loud H.323", "Longer", "Voice and data", "Alpha"}));
    });
}

// Two lines share the name "Line B" at positions 1 and 2, and the first of them must win. A name
// in another case, or the name of a line that is filtered out, counts as not found and gives
// position 0.
TEST_F(SetupDialog, PreselectsTheSavedLineByExactNameElseTheFirst) {
    addLine(lineNamed("Line A"));
    addLine(lineNamed("Line B"));
    addLine(lineNamed("Line B"));
    addLine(lineNamed("Hidden", "ipconf.tsp"));
    struct Case {
        const char* saved;
        int selected;
    } cases[] = {{"Line B", 1}, {"Gone", 0}, {"line b", 0}, {"Hidden", 0}, {"", 0}};
    for (const Case& c : cases) {
        setSetting(QStringLiteral("Card"), QLatin1String(c.saved));
        open([&](dlgSetup& d) {
            EXPECT_EQ(d.strSavedCard, QLatin1String(c.saved));
            EXPECT_EQ(d.cmbDevice->currentIndex(), c.selected) << c.saved;
            EXPECT_EQ(d.cmbDevice->currentText(), d.cmbDevice->itemText(c.selected));
            d.OKButton->click();
        });
        // Falling back to the first line is not only for show: with "Gone" saved, OK replaces it
        // by "Line A", the line that was on display.
        EXPECT_EQ(setting(QStringLiteral("Card")),
                  c.selected ? QStringLiteral("Line B") : QStringLiteral("Line A"))
            << "OK saves the selected line for " << c.saved;
    }
}

// The only line belongs to an excluded provider, so the list is empty even though the store names
// that very line. OK then writes the empty field over the stored name.
TEST_F(SetupDialog, WithNoLineTheFieldIsEmptyAndOKSavesWhatWasTyped) {
    addLine(lineNamed("Modem", "kmddsp.tsp"));
    setSetting(QStringLiteral("Card"), QStringLiteral("Modem"));
    open([](dlgSetup& d) {
        EXPECT_EQ(d.cmbDevice->count(), 0);
        EXPECT_EQ(d.cmbDevice->currentText(), QString());
        d.OKButton->click();
    });
    EXPECT_EQ(setting(QStringLiteral("Card")), QString());
    open([](dlgSetup& d) {
        // With nothing to choose from, the line field still accepts typing, and OK saves its text
        // without asking whether such a line exists.
        QTest::keyClicks(d.cmbDevice, QStringLiteral("Typed line"));
        d.OKButton->click();
    });
    EXPECT_EQ(setting(QStringLiteral("Card")), QStringLiteral("Typed line"));
}

// --- OK, Cancel and what is saved
// -----------------------------------------------------------------

TEST_F(SetupDialog, OKChecksTollSaverAgainstRingsToAnswer) {
    addLine(lineNamed("Line 1"));
    // The limit itself is allowed: 3 against 3 passes and 3 against 4 does not. Zero rings get no
    // exemption, so 0 against 1 is refused as well.
    struct Case {
        const char* rings;
        const char* tollSaver;
        bool accepted;
    } cases[] = {{"3", "3", true}, {"3", "4", false}, {"4", "3", true}, {"0", "1", false}};
    for (const Case& c : cases) {
        boxes.clear();
        // An accepted case leaves its values in the store, and the refused case after it expects
        // five empty texts. The remote code needs no deleting because this test never stores one.
        for (const char* key : {"MaxMessage", "NumRings", "TollSaver", "Card"})
            platform::desktop::DeleteSetting("Kestrin", "Settings", QLatin1String(key));
        open([&](dlgSetup& d) {
            retype(d.txtLen, QStringLiteral("90"));
            retype(d.txtRTA, QLatin1String(c.rings));
            retype(d.txtTollSaver, QLatin1String(c.tollSaver));
            d.OKButton->click();
            // Only a refusal leaves the dialog on the screen, so its visibility tells which way OK
            // went.
            EXPECT_EQ(d.isVisible(), !c.accepted) << c.rings << "/" << c.tollSaver;
            // Refused, the texts stay as they are.
            EXPECT_EQ(d.txtTollSaver->text(), QLatin1String(c.tollSaver));
        });
        if (c.accepted) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(stored(), QStringList({"90", c.rings, c.tollSaver, "", "Line 1"}));
        } else {
            EXPECT_EQ(boxes, QStringList{"Toll Saver Rings > Rings To Answer"});
            EXPECT_EQ(stored(), QStringList({"", "", "", "", ""})) << "nothing is saved";
        }
    }
}

// The range is judged at OK and not while editing: "3601" stays in the box without complaint until
// the button is pressed. Both ends belong to the range, so 1 and 3600 pass while 0 and 3601 do
// not.
TEST_F(SetupDialog, OKRefusesAMaxMessageLengthOutsideOneToThreeThousandSixHundredSeconds) {
    addLine(lineNamed("Line 1"));
    // Typed into the box, or stored longer than the box lets one type.
    struct Case {
        const char* length;
        bool typed;
        bool accepted;
    } cases[] = {{"0", true, false},      {"-5", true, false},   {"0.4", true, false},
                 {"3601", true, false},   {"5000", true, false}, {"9999", true, false},
                 {"36000", false, false}, {"1", true, true},     {"999", true, true},
                 {"1200", true, true},    {"3600", true, true},  {"1.4", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        boxes.clear();
        // A case that is not typed must be in the store before the dialog opens. "36000" has five
        // characters, and the box lets one enter only four.
        setSetting("MaxMessage", c.typed ? "" : c.length);
        open([&](dlgSetup& d) {
            if (c.typed) paste(d.txtLen, QLatin1String(c.length));
            // Makes sure the box really holds the case's text; had it been cut short or put back,
            // OK would be judging another length. A failure here leaves only these steps, not the
            // whole test.
            ASSERT_EQ(d.txtLen->text(), QLatin1String(c.length));
            d.OKButton->click();
            EXPECT_EQ(d.isVisible(), !c.accepted);
            EXPECT_EQ(d.txtLen->text(), QLatin1String(c.length));
        });
        if (c.accepted) {
            EXPECT_TRUE(boxes.isEmpty());
            // The text is saved just as it was entered, so "1.4" is stored as "1.4" and not as a
            // rounded number.
            EXPECT_EQ(setting("MaxMessage"), QLatin1String(c.length));
        } else {
            EXPECT_EQ(boxes, QStringList{"Max. Message Length must be a whole number of seconds "
                                         "from 1 to 3600."});
            EXPECT_EQ(setting("MaxMessage"), c.typed ? "" : c.length) << "nothing is saved";
        }
    }
    open([](dlgSetup& d) {
        // The longest length shows whole in its box (QLineEdit keeps 2 pixels at either side).
        QStyleOptionFrame frame;
        frame.initFrom(d.txtLen);
        // initFrom() fills in the general parts of the option but not the frame's width. Left at
        // zero, the rectangle asked for below would include the frame and come out too wide.
        frame.lineWidth = d.txtLen->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const QRect inside =
            d.txtLen->style()->subElementRect(QStyle::SE_LineEditContents, &frame, d.txtLen);
        EXPECT_GE(inside.width() - 4, d.txtLen->fontMetrics().horizontalAdvance("3600"))
            << inside.width();
    });
}

// Each way of leaving without OK runs against boxes that were really changed, since closing an
// untouched dialog would prove nothing.
TEST_F(SetupDialog,
       OKSavesTheTextsThatStandAndReopeningShowsThemWhileCancelEscAndCloseSaveNothing) {
    addLine(lineNamed("Line 1"));
    addLine(lineNamed("Line 2"));
    setSetting("MaxMessage", "45");
    setSetting("NumRings", "6");
    setSetting("TollSaver", "2");
    setSetting("Card", "Line 1");
    const QStringList before = stored();
    // The three ways out are the Cancel button, Escape pressed in a text box, and closing the
    // window; all must leave the store as it was.
    const std::function<void(dlgSetup&)> closers[] = {
        [](dlgSetup& d) { d.CancelButton->click(); },
        [](dlgSetup& d) { QTest::keyClick(d.txtLen, Qt::Key_Escape); },
        [](dlgSetup& d) { d.close(); },
    };
    for (const auto& close : closers) {
        open([&](dlgSetup& d) {
            retype(d.txtLen, QStringLiteral("120"));
            retype(d.txtRTA, QStringLiteral("4"));
            d.cmbDevice->setCurrentIndex(1);
            close(d);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(stored(), before);
    }
    // The fourth opening shows the values stored at the start, so the dialog reads the store
    // afresh and keeps nothing of the abandoned edits.
    open([](dlgSetup& d) {
        EXPECT_EQ(d.txtLen->text(), "45");
        EXPECT_EQ(d.txtRTA->text(), "6");
        EXPECT_EQ(d.txtTollSaver->text(), "2");
        EXPECT_EQ(d.cmbDevice->currentText(), "Line 1");
        retype(d.txtLen, QStringLiteral("120"));
        retype(d.txtRTA, QStringLiteral("4"));
        d.cmbDevice->setCurrentIndex(1);
        // Enter in a box presses OK, the default button.
        QTest::keyClick(d.txtTollSaver, Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    // The toll saver was not edited and is written back as it stood. The remote code stays empty
    // because its box was never filled.
    EXPECT_EQ(stored(), QStringList({"120", "4", "2", "", "Line 2"}));
    open([](dlgSetup& d) {
        EXPECT_EQ(d.txtLen->text(), "120");
        EXPECT_EQ(d.txtRTA->text(), "4");
        EXPECT_EQ(d.cmbDevice->currentText(), "Line 2");
    });
}

// "12000" is longer than the four characters one may type, yet it must be shown whole: a value cut
// to "1200" would be saved by the next OK without the owner having changed it.
TEST_F(SetupDialog, StoredValuesComeInWholeAndTheDialogNeverTouchesTheRunningMachine) {
    addLine(lineNamed("Line 1"));
    setSetting("MaxMessage", "12000");
    // 77 is neither the stored nor the typed length, so finding it unchanged at the end shows that
    // OK wrote to the store alone and not to the main window.
    machine().m_len = 77;
    open([](dlgSetup& d) {
        EXPECT_EQ(d.txtLen->text(), "12000") << "the character limit binds typing only";
        QTest::keyClick(d.txtLen, Qt::Key_End);
        QTest::keyClick(d.txtLen, Qt::Key_5);
        EXPECT_EQ(d.txtLen->text(), "12000");
        // Replacing the overlong value brings the limit back into force: the fifth key is dropped
        // and "1234" remains.
        retype(d.txtLen, QStringLiteral("12345"));
        EXPECT_EQ(d.txtLen->text(), "1234");
        d.OKButton->click();
    });
    EXPECT_EQ(setting("MaxMessage"), "1234");
    EXPECT_EQ(machine().m_len, 77);
}

// --- The check of each box
// ------------------------------------------------------------------------

TEST_F(SetupDialog, ATextThatIsNoNumberBeepsAndBringsBackTheStoredValueOrTheDefault) {
    addLine(lineNamed("Line 1"));
    setSetting("MaxMessage", "60");
    setSetting("TollSaver", "2");
    open([&](dlgSetup& d) {
        // Typing a letter after "6": the stored "60" comes back, not "6".
        QTest::keyClick(d.txtLen, Qt::Key_End);
        // "6" is still a number, so this step passes silently. The next key makes "6a", which is
        // none, and the whole stored value returns instead of the text from one key before.
        QTest::keyClick(d.txtLen, Qt::Key_Backspace);
        EXPECT_EQ(d.txtLen->text(), "6");
        EXPECT_EQ(beeps, 0);
        QTest::keyClick(d.txtLen, Qt::Key_A);
        EXPECT_EQ(d.txtLen->text(), "60");
        EXPECT_EQ(beeps, 1);

        // Deleting the last character: the stored value, or the default where none is stored.
        QTest::keyClick(d.txtTollSaver, Qt::Key_End);
        // Taking away the only digit leaves an empty text, which does not count as a number in
        // these boxes. The remote code box differs: there, empty is a valid answer.
        QTest::keyClick(d.txtTollSaver, Qt::Key_Backspace);
        EXPECT_EQ(d.txtTollSaver->text(), "2");
        QTest::keyClick(d.txtRTA, Qt::Key_End);
        QTest::keyClick(d.txtRTA, Qt::Key_Backspace);
        // No ring count was stored, so the default comes in. The beeps add up to three: one for
        // the letter and one for each of the two emptied boxes.
        EXPECT_EQ(d.txtRTA->text(), "5");
        EXPECT_EQ(beeps, 3);

        // It is the value stored now that comes back.
        setSetting("MaxMessage", "30");
        // The store was changed while the dialog was open, and "30" returns instead of the "60" it
        // opened with, so the value is looked up at the moment of the fault.
        retype(d.txtLen, QStringLiteral("x"));
        EXPECT_EQ(d.txtLen->text(), "30");
        EXPECT_EQ(beeps, 4);
    });
}

// A sign may stand only in front and needs digits after it, an exponent is refused, and the
// separator is the locale's own: "1,5" is a number in German and not in English, "1.5" the other
// way round.
TEST_F(SetupDialog, NumbersMayCarryASignAndTheUsersDecimalSeparator) {
    addLine(lineNamed("Line 1"));
    struct Case {
        QLocale::Language language;
        const char* typed;
        bool numeric;
    } cases[] = {
        {QLocale::English, "+12", true},  {QLocale::English, "-5", true},
        {QLocale::English, "1.5", true},  {QLocale::English, ".5", true},
        {QLocale::English, "1e2", false}, {QLocale::English, "5-", false},
        {QLocale::English, "1,5", false}, {QLocale::German, "1,5", true},
        {QLocale::German, "-", false},    {QLocale::German, "1.5", false},
    };
    for (const Case& c : cases) {
        // Set before the dialog opens, so that it loads and checks its boxes under this language
        // from the start.
        QLocale::setDefault(QLocale(c.language));
        beeps = 0;
        open([&](dlgSetup& d) {
            // Pasted, because a lone sign or separator typed first could be refused before the
            // digits follow. A refused text gives way to "60", the default, as no length is stored
            // here.
            paste(d.txtLen, QLatin1String(c.typed));
            EXPECT_EQ(d.txtLen->text(), c.numeric ? QLatin1String(c.typed) : QLatin1String("60"))
                << c.typed << " in " << QLocale().name().toStdString();
            EXPECT_EQ(beeps, c.numeric ? 0 : 1) << c.typed;
        });
    }
}

// The value put back is itself no number, so a check that answered its own correction would go on
// for ever. One beep for each fault shows that it stops after a single round.
TEST_F(SetupDialog, AStoredValueThatIsNoNumberIsPutBackOnceWithoutAnEndlessCheck) {
    addLine(lineNamed("Line 1"));
    setSetting("MaxMessage", "abc");
    open([&](dlgSetup& d) {
        EXPECT_EQ(d.txtLen->text(), "abc");
        EXPECT_EQ(beeps, 1) << "the check at load beeps once";
        retype(d.txtLen, QStringLiteral("z"));
        EXPECT_EQ(d.txtLen->text(), "abc");
        EXPECT_EQ(beeps, 2);
        // A ring count that no longer converts is refused at OK and nothing is saved.
        setSetting("NumRings", "99999");
        // The refused letter makes the box fetch "99999" from the store. It is written like a
        // number, so the box keeps it, and only the conversion at OK turns it down.
        retype(d.txtRTA, QStringLiteral("q"));
        EXPECT_EQ(d.txtRTA->text(), "99999");
        d.OKButton->click();
        EXPECT_TRUE(d.isVisible());
        // There is one message although the length box holds "abc" too: OK stops at the first
        // fault, and the ring count comes before the length. The size is asserted so that reading
        // the first entry below is valid.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains("Rings To Answer")) << boxes[0].toStdString();
    });
    EXPECT_EQ(setting("MaxMessage"), "abc");
    EXPECT_EQ(setting("TollSaver"), "");
}

// --- The remote code
// -------------------------------------------------------------------------------

TEST_F(SetupDialog, ANewRemoteCodeIsStoredProtectedAndAnEmptiedBoxRemovesIt) {
    addLine(lineNamed("Line 1"));
    open([&](dlgSetup& d) {
        EXPECT_EQ(d.txtSecret->text(), QString());
        EXPECT_EQ(d.txtSecret->echoMode(), QLineEdit::Password);
        retype(d.txtSecret, QStringLiteral("004291"));
        d.OKButton->click();
    });
    const QString stored = setting("Secret");
    EXPECT_TRUE(RemoteCode::isCurrentForm(stored));
    // Searching for the digits without their leading zeros also catches a store that kept the code
    // as a bare number.
    EXPECT_FALSE(stored.contains("4291"));
    auto code = RemoteCode::fromStored(stored);
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->matches("004291")) << "leading zeros are part of the code";
    EXPECT_FALSE(code->matches("4291"));

    open([&](dlgSetup& d) {
        // Deleting the last character of the code leaves the box empty: no remote code.
        QTest::keyClick(d.txtSecret, Qt::Key_End);
        QTest::keyClick(d.txtSecret, Qt::Key_Backspace);
        EXPECT_EQ(d.txtSecret->text(), QString());
        // An emptied box must not be taken for an untouched one. If the dialog still meant to keep
        // the stored code, OK would leave it in force.
        EXPECT_FALSE(d.keepsStoredSecret());
        d.OKButton->click();
    });
    // Asks whether the key exists, because reading the setting gives an empty text both for a
    // removed code and for one stored empty.
    EXPECT_FALSE(platform::desktop::HasSetting("Kestrin", "Settings", "Secret"));
    EXPECT_TRUE(boxes.isEmpty()) << "the empty remote code is no fault";
}

// A wrong key throws away everything typed so far, not just itself. The box returns to what it
// showed on opening, and OK then leaves the stored text exactly as it was.
TEST_F(SetupDialog, AKeyThatIsNoDigitBeepsAndPutsBackTheStoredCodeWithoutABox) {
    addLine(lineNamed("Line 1"));
    const QString original = RemoteCode::protect("555");
    for (bool codeStored : {false, true}) {
        SCOPED_TRACE(codeStored ? "a code stored" : "no code stored");
        setSetting("Secret", codeStored ? original : QString());
        open([&](dlgSetup& d) {
            // With a code stored this is the mask the dialog shows for it, otherwise an empty
            // text; either one is what a refused key must bring back.
            const QString storedText = d.txtSecret->text();
            // Typed and pasted alike: the owner's "12" goes, and the stored value comes back.
            const std::function<void()> wrong[] = {
                [&] { QTest::keyClicks(d.txtSecret, QStringLiteral("x")); },
                [&] { QTest::keyClicks(d.txtSecret, QStringLiteral("-")); },
                [&] { QTest::keyClicks(d.txtSecret, QStringLiteral(".")); },
                [&] { paste(d.txtSecret, QStringLiteral("12a4")); },
            };
            int n = 0;
            for (const auto& key : wrong) {
                SCOPED_TRACE(n);
                beeps = 0;
                // Starts every round from a new code of two digits, so that the return to the
                // stored one is a visible change.
                retype(d.txtSecret, QStringLiteral("12"));
                ASSERT_EQ(d.txtSecret->text(), "12");
                key();
                // The pasted text holds three digits beside the letter and still causes one beep,
                // since it is judged as a whole and none of it is kept.
                EXPECT_EQ(beeps, 1);
                EXPECT_EQ(d.txtSecret->text(), storedText);
                EXPECT_EQ(d.keepsStoredSecret(), codeStored);
                ++n;
            }
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
            d.OKButton->click();
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(setting("Secret"), codeStored ? original : QString());
    }
}

// The length is checked only at OK, with a message, whereas a wrong character is refused at once
// with a beep. Cutting the typing short would leave the owner with a code other than the one
// meant.
TEST_F(SetupDialog, OKRefusesARemoteCodeOfMoreThanTenDigitsWithABox) {
    addLine(lineNamed("Line 1"));
    open([&](dlgSetup& d) {
        retype(d.txtSecret, QStringLiteral("12345678901"));
        EXPECT_EQ(d.txtSecret->text(), "12345678901") << "typing is not cut short";
        EXPECT_TRUE(boxes.isEmpty());
        d.OKButton->click();
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0],
                  "The remote code is made of the digits 0 to 9 only, at most 10 of "
                  "them.");
        EXPECT_FALSE(platform::desktop::HasSetting("Kestrin", "Settings", "Secret"));
        boxes.clear();
        // In a newly typed code, Backspace removes a single digit, taking eleven down to the ten
        // allowed. Only the mask of a stored code disappears as a whole.
        QTest::keyClick(d.txtSecret, Qt::Key_Backspace);
        d.OKButton->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(boxes.isEmpty());
    auto code = RemoteCode::fromStored(setting("Secret"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->matches("1234567890"));
}

// The warning depends on length alone: one to three digits bring it up, four or more do not, so
// "007" is warned about and ten zeros are not. It never stops OK from accepting the code.
TEST_F(SetupDialog, BesideTheBoxAShortCodeIsCalledEasyToGuess) {
    addLine(lineNamed("Line 1"));
    setSetting("Secret", RemoteCode::protect("12"));
    open([&](dlgSetup& d) {
        // The stored code's length is not known: nothing is said of it.
        EXPECT_EQ(d.lblCodeStrength->text(), QString());
        for (const char* code : {"1", "123", "1234", "", "007", "0000000000"}) {
            retype(d.txtSecret, QString::fromLatin1(code));
            const int n = static_cast<int>(strlen(code));
            EXPECT_EQ(!d.lblCodeStrength->text().isEmpty(), n > 0 && n < 4) << code;
        }
        retype(d.txtSecret, QStringLiteral("12"));
        EXPECT_TRUE(d.lblCodeStrength->text().contains("guess"));
        // The warning and the box fit the dialog, beside each other and clear of the line list.
        EXPECT_LE(d.lblCodeStrength->sizeHint().width(), d.lblCodeStrength->width());
        EXPECT_TRUE(d.rect().contains(d.lblCodeStrength->geometry()));
        EXPECT_FALSE(d.lblCodeStrength->geometry().intersects(d.cmbDevice->geometry()));
        EXPECT_FALSE(d.txtSecret->geometry().intersects(d.CancelButton->geometry()));
        // Ten digits is the longest code OK accepts, so the box is measured against ten mask
        // characters, not against the digits themselves.
        EXPECT_GE(d.txtSecret->width(),
                  d.txtSecret->fontMetrics().horizontalAdvance(QString(10, QChar(0x25CF))))
            << "ten masked digits show whole";
        d.OKButton->click();
    });
    EXPECT_TRUE(boxes.isEmpty()) << "a short code is accepted";
    auto code = RemoteCode::fromStored(setting("Secret"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->matches("12"));
}

// Written by an earlier run: the hash of the 16-bit number 42, salted, in the earlier form.
const char* const number42 =
    "pbkdf2-sha256$20000$c2FsdC1mb3ItNDItMDAwMA==$yHEhe+U0fOZDSmNL8HGzmbLKk4X5jGtqjuIw4sUJA0I=";

// The three cases are a code already in the current form, one stored as bare digits and one in the
// earlier hashed form. After OK, each must be in the current form and still accept the same
// digits.
TEST_F(SetupDialog, AnExistingRemoteCodeShowsMaskedAndOKStoresItInTheCurrentForm) {
    addLine(lineNamed("Line 1"));
    struct Case {
        QString stored;
        const char* code;
    } cases[] = {{RemoteCode::protect("0317"), "0317"},
                 {QStringLiteral("0317"), "0317"},
                 {QString::fromLatin1(number42), "42"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        setSetting("Secret", c.stored);
        setSetting("NumRings", "5");
        open([&](dlgSetup& d) {
            EXPECT_TRUE(d.keepsStoredSecret());
            EXPECT_EQ(d.txtSecret->echoMode(), QLineEdit::Password);
            EXPECT_FALSE(d.txtSecret->text().contains("317")) << "never in clear, not even masked";
            EXPECT_FALSE(d.txtSecret->text().isEmpty());
            // Only the length is edited, so whatever happens to the code comes from pressing OK
            // and not from any change to its box.
            retype(d.txtLen, QStringLiteral("30"));
            d.OKButton->click();
        });
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
        const QString after = setting("Secret");
        EXPECT_TRUE(RemoteCode::isCurrentForm(after));
        // A code already in the current form must come through letter for letter; only the two
        // older forms are rewritten.
        if (RemoteCode::isCurrentForm(c.stored)) {
            EXPECT_EQ(after, c.stored);
        }
        EXPECT_FALSE(after.contains("317"));
        auto code = RemoteCode::fromStored(after);
        ASSERT_TRUE(code);
        EXPECT_TRUE(code->matches(QString::fromLatin1(c.code)));
    }
}

// The mask stands for the stored code and is not text to be edited, so a change either replaces
// all of it, removes all of it or, when refused, leaves all of it.
TEST_F(SetupDialog, EditingTheMaskedCodeReplacesItWholeOrPutsItBack) {
    addLine(lineNamed("Line 1"));
    const QString original = RemoteCode::protect("555");
    setSetting("Secret", original);
    open([&](dlgSetup& d) {
        // A letter over the masked code is refused: the stored code stays, masked.
        retype(d.txtSecret, QStringLiteral("k"));
        EXPECT_TRUE(d.keepsStoredSecret());
        EXPECT_EQ(beeps, 1);
        // Tabbing into the box selects the masked code, so typing replaces all of it.
        d.txtTollSaver->setFocus();
        QTest::keyClick(d.txtTollSaver, Qt::Key_Tab);
        // Typing into a box without the focus would not show what tabbing does to the selection,
        // so these steps end here if the Tab went elsewhere.
        ASSERT_EQ(QApplication::focusWidget(), d.txtSecret);
        QTest::keyClicks(d.txtSecret, QStringLiteral("12"));
        EXPECT_EQ(d.txtSecret->text(), "12");
        d.OKButton->click();
    });
    auto code = RemoteCode::fromStored(setting("Secret"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->matches("12"));

    // The first half saved "12" over the code, so the original is put back before removal and
    // Cancel are tried.
    setSetting("Secret", original);
    open([&](dlgSetup& d) {
        // One Backspace takes the whole masked code away, not one of its marks.
        QTest::keyClick(d.txtSecret, Qt::Key_End);
        QTest::keyClick(d.txtSecret, Qt::Key_Backspace);
        EXPECT_EQ(d.txtSecret->text(), QString());
        d.CancelButton->click();
    });
    EXPECT_EQ(setting("Secret"), original) << "Cancel keeps the code";
}

// The counter object is made here and never told about the dialog, yet it must read zero after a
// new code is saved. The count therefore has to be shared outside the object, and OK clears it
// only when the code is replaced.
TEST_F(SetupDialog, ANewCodeForgetsTheFailedTriesAndKeepingTheCodeDoesNot) {
    addLine(lineNamed("Line 1"));
    setSetting("Secret", RemoteCode::protect("555"));
    RemoteLockout tries;
    // This many failures are just enough to start a lockout, which the valid end time confirms.
    // Without a running lockout, the checks after Cancel and OK would have nothing to lose.
    for (int i = 0; i < RemoteLockout::freeTries; ++i)
        tries.recordFailure(platform::desktop::currentDateTimeUtc());
    const QDateTime until = tries.lockedUntil();
    ASSERT_TRUE(until.isValid());
    open([](dlgSetup& d) {
        retype(d.txtLen, QStringLiteral("30"));
        d.OKButton->click();
    });
    EXPECT_EQ(tries.failures(), RemoteLockout::freeTries) << "the same code, kept";
    open([](dlgSetup& d) {
        retype(d.txtSecret, QStringLiteral("9090"));
        d.CancelButton->click();
    });
    EXPECT_EQ(tries.lockedUntil(), until) << "Cancel changes nothing";
    open([](dlgSetup& d) {
        retype(d.txtSecret, QStringLiteral("9090"));
        d.OKButton->click();
    });
    EXPECT_EQ(tries.failures(), 0);
    EXPECT_FALSE(tries.refused(platform::desktop::currentDateTimeUtc()));
}

// --- The keyboard --------------------------------------------------------------------------------

TEST_F(SetupDialog, FocusStartsOnOKAndAccessKeysAndTabFollowTheDesign) {
    addLine(lineNamed("Line 1"));
    open([](dlgSetup& d) {
        EXPECT_EQ(QApplication::focusWidget(), d.OKButton);
        EXPECT_TRUE(d.OKButton->isDefault());
        std::vector<QWidget*> chain;
        // Seven steps for seven stops: the last one must arrive back at OK, which shows that the
        // ring is closed and holds no further control.
        for (int i = 0; i < 7; ++i) {
            // The key goes to whichever widget has the focus at that moment, so every step starts
            // where the last one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chain.push_back(QApplication::focusWidget());
        }
        EXPECT_EQ(chain, (std::vector<QWidget*>{d.CancelButton, d.cmbDevice, d.txtLen, d.txtRTA,
                                                d.txtTollSaver, d.txtSecret, d.OKButton}));
        const std::pair<Qt::Key, QWidget*> keys[] = {{Qt::Key_M, d.txtLen},
                                                     {Qt::Key_R, d.txtRTA},
                                                     {Qt::Key_T, d.txtTollSaver},
                                                     {Qt::Key_C, d.txtSecret}};
        for (const auto& [key, box] : keys) {
            // Sent to the dialog and not to a box, because an access key has to work wherever the
            // focus is.
            QTest::keyClick(&d, key, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), box) << box->objectName().toStdString();
        }
    });
}

// --- The window
// ------------------------------------------------------------------------------------

TEST_F(SetupDialog, IsAFixedWindowCentredOverTheMainWindowAndOwnedByIt) {
    addLine(lineNamed("Line 1"));
    machine().show();
    // Moved away from its first position, so that a dialog centred on the screen is less likely to
    // pass for one centred on its owner.
    machine().move(100, 80);
    QApplication::processEvents();
    open([&](dlgSetup& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Setup"));
        EXPECT_EQ(d.parentWidget(), &machine());
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_FALSE(d.windowIcon().isNull());
        EXPECT_FALSE(d.windowFlags() &
                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        const QPoint offset = d.frameGeometry().center() - machine().frameGeometry().center();
        // The two offsets are added together, so one pixel each way passes and two by one does
        // not. The slack allows for the rounding of centres when a size is even.
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    });
}

// Follows the settings all the way from the boxes through the store to the main window, which
// reads them when it is switched on.
TEST_F(SetupDialog, TheNextSwitchOnUsesTheSavedSettings) {
    addLine(lineNamed("Line 1"));
    addLine(lineNamed("Line 2"));
    open([](dlgSetup& d) {
        retype(d.txtLen, QStringLiteral("45"));
        retype(d.txtRTA, QStringLiteral("4"));
        retype(d.txtTollSaver, QStringLiteral("2"));
        retype(d.txtSecret, QStringLiteral("77"));
        d.cmbDevice->setCurrentIndex(1);
        d.OKButton->click();
    });
    switchOn();
    frmMain& m = machine();
    EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&Off"));
    EXPECT_EQ(m.m_len, 45);
    EXPECT_EQ(m.intNumRings, 4);
    EXPECT_EQ(m.intTollSaver, 2);
    ASSERT_TRUE(m.intSecret.has_value());
    EXPECT_TRUE(m.intSecret->matches("77"));
    // The line is counted from 1 here and from 0 in the list, so the entry selected as index 1
    // becomes address 2.
    EXPECT_EQ(m.intAddress, 2);
}

// The defaults live in one table: Setup shows them for settings never stored, and switching on
// takes the same values.
TEST_F(SetupDialog, NeverStoredSettingsShowAndLoadTheDefaultsOfTheOneTable) {
    useLine();
    open([&](dlgSetup& d) {
        EXPECT_EQ(d.txtLen->text(), settings::defaultValue(settings::MaxMessage));
        EXPECT_EQ(d.txtRTA->text(), settings::defaultValue(settings::NumRings));
        EXPECT_EQ(d.txtTollSaver->text(), settings::defaultValue(settings::TollSaver));
        EXPECT_EQ(d.txtSecret->text(), settings::defaultValue(settings::Secret));
    });
    // Loads the settings without switching on, after a dialog in which nothing was saved, so the
    // store still has no values and the defaults must come from the table.
    machine().LoadSettings();
    // The number is turned back into text for the comparison, so the table has to spell its
    // defaults plainly, without leading zeros or a sign in front.
    EXPECT_EQ(QString::number(machine().m_len), settings::defaultValue(settings::MaxMessage));
    EXPECT_EQ(QString::number(machine().intNumRings), settings::defaultValue(settings::NumRings));
    EXPECT_EQ(QString::number(machine().intTollSaver), settings::defaultValue(settings::TollSaver));
    EXPECT_FALSE(machine().intSecret) << "no remote code";
}

}  // namespace
}  // namespace kestrin::test
