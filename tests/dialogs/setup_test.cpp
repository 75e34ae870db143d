#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QTest>

#include "dialogs/dlgSetup.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Settings.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::desktop::mousePointer;
using platform::desktop::vbDefault;
using platform::desktop::vbHourglass;
using platform::telephony::SimLine;
using platform::telephony::SimLineConfig;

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
        pointerSeen = mousePointer();
        if (fails) throw platform::Error(QStringLiteral("The provider is gone."));
        return SimLine::ServiceProviderName();
    }
    int pointerSeen = -1;
    bool fails = false;
};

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
        dlgSetup::setExecHook(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // Clicks Setup and lets `drive` work the open dialog; returns how often it was shown.
    int open(const std::function<void(dlgSetup&)>& drive = [](dlgSetup&) {}) {
        int shown = 0;
        dlgSetup::setExecHook([&](dlgSetup& d) {
            ++shown;
            d.activateWindow();
            QApplication::processEvents();
            drive(d);
        });
        machine().cmdSetup->click();
        dlgSetup::setExecHook(nullptr);
        return shown;
    }

    // The five settings as the store holds them, in their order.
    QStringList stored() const {
        QStringList s;
        for (const char* key : {"MaxMessage", "NumRings", "TollSaver", "Secret", "Card"})
            s << setting(QLatin1String(key));
        return s;
    }

    // Selects the whole text of a box and types over it, one key at a time.
    static void retype(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    // Selects the whole text of a box and pastes over it, all at once.
    static void paste(QLineEdit* box, const QString& text) {
        QApplication::clipboard()->setText(text);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
};

// --- Opening -----------------------------------------------------------------------------------

TEST_F(SetupDialog, FirstClickCreatesTheTelephonyObjectAndLaterClicksReuseIt) {
    addLine({});
    std::shared_ptr<platform::telephony::TAPI> first;
    EXPECT_EQ(open([&](dlgSetup& d) {
                  first = machine().gobjTapi;
                  EXPECT_TRUE(d.isVisible());
                  EXPECT_TRUE(d.isModal());
                  EXPECT_EQ(mousePointer(), vbDefault) << "the Load ends the hourglass";
              }),
              1);
    ASSERT_TRUE(first);
    open([&](dlgSetup&) { EXPECT_EQ(machine().gobjTapi, first); });
    EXPECT_EQ(machine().gobjTapi, first);
}

bool anyWindowShown() {
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
}

TEST_F(SetupDialog, HourglassLastsWhileTheLinesAreExaminedAndEndsWhenThatFails) {
    auto probe = std::make_shared<ProbeLine>();
    telephony.addProvider(std::make_shared<ProbeProvider>(probe));
    EXPECT_EQ(open(), 1);
    EXPECT_EQ(probe->pointerSeen, vbHourglass);
    EXPECT_EQ(mousePointer(), vbDefault);

    probe->fails = true;
    probe->pointerSeen = -1;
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

    telephony.setCreateFailure(QString());
    SimLineConfig broken = lineNamed("Broken");
    broken.capabilitiesFail = true;
    addLine(broken);
    EXPECT_EQ(open(), 0);
    EXPECT_TRUE(machine().gobjTapi);
    EXPECT_EQ(mousePointer(), vbDefault);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_FALSE(anyWindowShown());
}

// --- The list of lines ------------------------------------------------------------------------

QStringList listed(const dlgSetup& d) {
    QStringList l;
    for (int i = 0; i < d.cmbDevice->count(); ++i) l << d.cmbDevice->itemText(i);
    return l;
}

TEST_F(SetupDialog, OffersOnlyVoiceLinesWithTerminalsInTheirOrderAndExcludesFourProvidersExactly) {
    SimLineConfig noAudio = lineNamed("Fax");
    noAudio.mediaTypes = 0x10;
    SimLineConfig noTerminals = lineNamed("No terminals");
    noTerminals.terminalSupport = false;
    SimLineConfig audioAndMore = lineNamed("Voice and data");
    audioAndMore.mediaTypes = platform::telephony::TAPIMEDIATYPE_AUDIO | 0x10;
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
        EXPECT_EQ(setting(QStringLiteral("Card")),
                  c.selected ? QStringLiteral("Line B") : QStringLiteral("Line A"))
            << "OK saves the selected line for " << c.saved;
    }
}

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
        QTest::keyClicks(d.cmbDevice, QStringLiteral("Typed line"));
        d.OKButton->click();
    });
    EXPECT_EQ(setting(QStringLiteral("Card")), QStringLiteral("Typed line"));
}

// --- OK, Cancel and what is saved
// -----------------------------------------------------------------

TEST_F(SetupDialog, OKChecksTollSaverAgainstRingsToAnswer) {
    addLine(lineNamed("Line 1"));
    struct Case {
        const char* rings;
        const char* tollSaver;
        bool accepted;
    } cases[] = {{"3", "3", true}, {"3", "4", false}, {"4", "3", true}, {"0", "1", false}};
    for (const Case& c : cases) {
        boxes.clear();
        for (const char* key : {"MaxMessage", "NumRings", "TollSaver", "Card"})
            platform::desktop::DeleteSetting("Kestrin", "Settings", QLatin1String(key));
        open([&](dlgSetup& d) {
            retype(d.txtLen, QStringLiteral("90"));
            retype(d.txtRTA, QLatin1String(c.rings));
            retype(d.txtTollSaver, QLatin1String(c.tollSaver));
            d.OKButton->click();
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

TEST_F(SetupDialog, OKRefusesAMaxMessageLengthOutsideOneToThreeThousandSixHundredSeconds) {
    addLine(lineNamed("Line 1"));
    // Typed into the box, or stored longer than the box lets one type.
    struct Case {
        const char* length;
        bool typed;
        bool accepted;
    } cases[] = {{"0", true, false},     {"-5", true, false}, {"0.4", true, false},
                 {"3601", false, false}, {"1", true, true},   {"999", true, true},
                 {"3600", false, true},  {"1.4", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        boxes.clear();
        setSetting("MaxMessage", c.typed ? "" : c.length);
        open([&](dlgSetup& d) {
            if (c.typed) paste(d.txtLen, QLatin1String(c.length));
            ASSERT_EQ(d.txtLen->text(), QLatin1String(c.length));
            d.OKButton->click();
            EXPECT_EQ(d.isVisible(), !c.accepted);
            EXPECT_EQ(d.txtLen->text(), QLatin1String(c.length));
        });
        if (c.accepted) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(setting("MaxMessage"), QLatin1String(c.length));
        } else {
            EXPECT_EQ(boxes, QStringList{"Max. Message Length must be a whole number of seconds "
                                         "from 1 to 3600."});
            EXPECT_EQ(setting("MaxMessage"), c.typed ? "" : c.length) << "nothing is saved";
        }
    }
}

TEST_F(SetupDialog,
       OKSavesTheTextsThatStandAndReopeningShowsThemWhileCancelEscAndCloseSaveNothing) {
    addLine(lineNamed("Line 1"));
    addLine(lineNamed("Line 2"));
    setSetting("MaxMessage", "45");
    setSetting("NumRings", "6");
    setSetting("TollSaver", "2");
    setSetting("Card", "Line 1");
    const QStringList before = stored();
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
    EXPECT_EQ(stored(), QStringList({"120", "4", "2", "", "Line 2"}));
    open([](dlgSetup& d) {
        EXPECT_EQ(d.txtLen->text(), "120");
        EXPECT_EQ(d.txtRTA->text(), "4");
        EXPECT_EQ(d.cmbDevice->currentText(), "Line 2");
    });
}

TEST_F(SetupDialog, StoredValuesComeInWholeAndTheDialogNeverTouchesTheRunningMachine) {
    addLine(lineNamed("Line 1"));
    setSetting("MaxMessage", "1200");
    machine().m_len = 77;
    open([](dlgSetup& d) {
        EXPECT_EQ(d.txtLen->text(), "1200") << "the character limit binds typing only";
        QTest::keyClick(d.txtLen, Qt::Key_End);
        QTest::keyClick(d.txtLen, Qt::Key_5);
        EXPECT_EQ(d.txtLen->text(), "1200");
        retype(d.txtLen, QStringLiteral("1234"));
        EXPECT_EQ(d.txtLen->text(), "123");
        d.OKButton->click();
    });
    EXPECT_EQ(setting("MaxMessage"), "123");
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
        QTest::keyClick(d.txtLen, Qt::Key_Backspace);
        EXPECT_EQ(d.txtLen->text(), "6");
        EXPECT_EQ(beeps, 0);
        QTest::keyClick(d.txtLen, Qt::Key_A);
        EXPECT_EQ(d.txtLen->text(), "60");
        EXPECT_EQ(beeps, 1);

        // Deleting the last character: the stored value, or the default where none is stored.
        QTest::keyClick(d.txtTollSaver, Qt::Key_End);
        QTest::keyClick(d.txtTollSaver, Qt::Key_Backspace);
        EXPECT_EQ(d.txtTollSaver->text(), "2");
        QTest::keyClick(d.txtRTA, Qt::Key_End);
        QTest::keyClick(d.txtRTA, Qt::Key_Backspace);
        EXPECT_EQ(d.txtRTA->text(), "5");
        EXPECT_EQ(beeps, 3);

        // It is the value stored now that comes back.
        setSetting("MaxMessage", "30");
        retype(d.txtLen, QStringLiteral("x"));
        EXPECT_EQ(d.txtLen->text(), "30");
        EXPECT_EQ(beeps, 4);
    });
}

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
        QLocale::setDefault(QLocale(c.language));
        beeps = 0;
        open([&](dlgSetup& d) {
            paste(d.txtLen, QLatin1String(c.typed));
            EXPECT_EQ(d.txtLen->text(), c.numeric ? QLatin1String(c.typed) : QLatin1String("60"))
                << c.typed << " in " << QLocale().name().toStdString();
            EXPECT_EQ(beeps, c.numeric ? 0 : 1) << c.typed;
        });
    }
}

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
        retype(d.txtRTA, QStringLiteral("q"));
        EXPECT_EQ(d.txtRTA->text(), "99999");
        d.OKButton->click();
        EXPECT_TRUE(d.isVisible());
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
        retype(d.txtSecret, QStringLiteral("4x"));
        EXPECT_EQ(d.txtSecret->text(), QString()) << "no code stored: the empty text comes back";
        EXPECT_EQ(beeps, 1);
        QTest::keyClicks(d.txtSecret, QStringLiteral("042"));
        d.OKButton->click();
    });
    const QString stored = setting("Secret");
    EXPECT_TRUE(RemoteCode::isProtected(stored));
    EXPECT_FALSE(stored.contains("42"));
    auto code = RemoteCode::fromStored(stored);
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->matches(42));

    open([&](dlgSetup& d) {
        // Deleting the last character of the code leaves the box empty: no remote code.
        QTest::keyClick(d.txtSecret, Qt::Key_End);
        QTest::keyClick(d.txtSecret, Qt::Key_Backspace);
        EXPECT_EQ(d.txtSecret->text(), QString());
        EXPECT_FALSE(d.keepsStoredSecret());
        d.OKButton->click();
    });
    EXPECT_FALSE(platform::desktop::HasSetting("Kestrin", "Settings", "Secret"));
    EXPECT_EQ(beeps, 1) << "the empty remote code is no fault";
}

TEST_F(SetupDialog, AnExistingRemoteCodeShowsMaskedAndOKWithoutTouchingItKeepsIt) {
    addLine(lineNamed("Line 1"));
    struct Case {
        QString stored;
        int16_t code;
    } cases[] = {{RemoteCode::protect(317), 317}, {QStringLiteral("317"), 317}};
    for (const Case& c : cases) {
        setSetting("Secret", c.stored);
        open([&](dlgSetup& d) {
            EXPECT_TRUE(d.keepsStoredSecret());
            EXPECT_EQ(d.txtSecret->echoMode(), QLineEdit::Password);
            EXPECT_FALSE(d.txtSecret->text().contains("317")) << "never in clear, not even masked";
            EXPECT_FALSE(d.txtSecret->text().isEmpty());
            EXPECT_EQ(beeps, 0);
            retype(d.txtLen, QStringLiteral("30"));
            d.OKButton->click();
        });
        const QString after = setting("Secret");
        EXPECT_TRUE(RemoteCode::isProtected(after)) << c.stored.toStdString();
        if (RemoteCode::isProtected(c.stored)) {
            EXPECT_EQ(after, c.stored);
        }
        auto code = RemoteCode::fromStored(after);
        ASSERT_TRUE(code);
        EXPECT_TRUE(code->matches(c.code));
    }
}

TEST_F(SetupDialog, EditingTheMaskedCodeReplacesItWholeOrPutsItBack) {
    addLine(lineNamed("Line 1"));
    const QString original = RemoteCode::protect(555);
    setSetting("Secret", original);
    open([&](dlgSetup& d) {
        // A letter over the masked code is no number: the stored code comes back, masked.
        retype(d.txtSecret, QStringLiteral("k"));
        EXPECT_TRUE(d.keepsStoredSecret());
        EXPECT_EQ(beeps, 1);
        // Tabbing into the box selects the masked code, so typing replaces all of it.
        d.txtTollSaver->setFocus();
        QTest::keyClick(d.txtTollSaver, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.txtSecret);
        QTest::keyClicks(d.txtSecret, QStringLiteral("12"));
        EXPECT_EQ(d.txtSecret->text(), "12");
        d.OKButton->click();
    });
    auto code = RemoteCode::fromStored(setting("Secret"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->matches(12));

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

// --- The keyboard --------------------------------------------------------------------------------

TEST_F(SetupDialog, FocusStartsOnOKAndAccessKeysAndTabFollowTheDesign) {
    addLine(lineNamed("Line 1"));
    open([](dlgSetup& d) {
        EXPECT_EQ(QApplication::focusWidget(), d.OKButton);
        EXPECT_TRUE(d.OKButton->isDefault());
        std::vector<QWidget*> chain;
        for (int i = 0; i < 7; ++i) {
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
    machine().move(100, 80);
    QApplication::processEvents();
    open([&](dlgSetup& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Setup"));
        EXPECT_EQ(d.parentWidget(), &machine());
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_FALSE(d.windowIcon().isNull());
        EXPECT_FALSE(d.windowFlags() &
                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        const QPoint offset = d.frameGeometry().center() - machine().frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    });
}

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
    EXPECT_TRUE(m.intSecret->matches(77));
    EXPECT_EQ(m.intAddress, 2);
}

}  // namespace
}  // namespace kestrin::test
