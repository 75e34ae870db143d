// The windows speak the user's language: German from a German locale, English texts unchanged
// otherwise. The machine works the same in German (its states are read from translated
// captions), and its message names do not change with the language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QTableView>
#include <QTranslator>
#include <cstring>

#include "app/MachineStatus.h"
#include "app/MessageWaiting.h"
#include "app/MessagesWindow.h"
#include "app/ProgramFixture.h"
#include "app/Translations.h"
#include "app/frmMain.h"
#include "dialogs/dlgGreet.h"
#include "dialogs/dlgSetup.h"
#include "messages/MessageName.h"
#include "support/MachineFixture.h"

// Readable lists in failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kestrin::test {
namespace {

using platform::telephony::CallerId;
using platform::telephony::DC_NORMAL;

// The translations of one locale, loaded for the span of a test. With `formats` false only the
// texts change: dates and numbers keep the locale they had (LANGUAGE=de with LC_TIME=C).
class Language {
  public:
    explicit Language(const char* name, bool formats = true) : saved_(QLocale()) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        installTranslations();
        if (!formats) QLocale::setDefault(saved_);
    }
    ~Language() {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QLocale::setDefault(saved_);
    }

  private:
    QLocale saved_;
};

// Problems with the access keys and the room of a window's buttons: a key that two controls
// share, a button text wider than its button.
QStringList layoutProblems(const QWidget& window, bool captions = false) {
    QStringList problems;
    QMap<QChar, QString> keys;
    auto key = [&](const QString& text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size()) return;
        const QChar k = text.at(at + 1).toLower();
        if (keys.contains(k))
            problems << QStringLiteral("%1 and %2 share the key %3").arg(keys[k], text, k);
        keys[k] = text;
    };
    for (const QLabel* l : window.findChildren<QLabel*>()) {
        if (!l->buddy()) continue;
        key(l->text());
        QString shown = l->text();
        shown.remove(QLatin1Char('&'));
        // A translated caption in a fixed place, beside its box (a hidden one is only read out).
        // The English captions are the design's own: one overflows its place in some faces.
        if (captions && !window.layout() && !l->isHidden() &&
            l->fontMetrics().horizontalAdvance(shown) > l->width())
            problems << QStringLiteral("\"%1\" is wider than its place (%2 of %3 pixels)")
                            .arg(shown)
                            .arg(l->fontMetrics().horizontalAdvance(shown))
                            .arg(l->width());
    }
    for (const QGroupBox* g : window.findChildren<QGroupBox*>()) key(g->title());
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        key(b->text());
        // A button in a layout is as wide as its text needs; the others have their fixed places.
        if (b->parentWidget() && b->parentWidget()->layout()) continue;
        QString shown = b->text();
        shown.remove(QLatin1Char('&'));
        // Room for the frame on both sides, as the style draws it.
        if (!shown.isEmpty() && b->fontMetrics().horizontalAdvance(shown) + 6 > b->width())
            problems << QStringLiteral("\"%1\" is wider than its button (%2 of %3 pixels)")
                            .arg(shown)
                            .arg(b->fontMetrics().horizontalAdvance(shown))
                            .arg(b->width());
    }
    return problems;
}

class Translation : public MachineFixture {
  protected:
    frmMain& m() { return machine(); }
    void clickOn() {
        m().cmdOn->click();
        settle();
    }
};

TEST_F(Translation, AGermanLocaleGivesGermanCaptionsThatStillWork) {
    Language german("de_DE");
    frmMain& m = machine();
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Anrufbeantworter Kestrin"));
    EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&Ein"));
    EXPECT_EQ(m.cmdPlay->text(), QStringLiteral("&Hören"));
    EXPECT_EQ(m.Label3->text(), QStringLiteral("Nummer"));
    EXPECT_FALSE(m.isOn()) << "the on/off state reads the translated caption";
    dlgGreet greet(m);
    EXPECT_EQ(greet.windowTitle(), QStringLiteral("Ansage aufnehmen"));
    EXPECT_EQ(greet.cmdRecord->toolTip(), QStringLiteral("Aufnehmen"));
    dlgSetup setup(m);
    EXPECT_EQ(setup.Label2->text(), QStringLiteral("&Annahme nach:"));
    EXPECT_EQ(setup.CancelButton->text(), QStringLiteral("Abbrechen"));
    QDir().mkpath(messagesDir());
    MessagesWindow list(m);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Nachrichten"));
    EXPECT_EQ(list.cmdPlay->text(), QStringLiteral("&Hören"));
    EXPECT_EQ(list.cmdDelete->text(), QStringLiteral("&Löschen"));
    EXPECT_EQ(list.chkListenIn->text(), QStringLiteral("&Mithören"));
    EXPECT_EQ(list.lblStatus->text(), QStringLiteral("Aus"));
    EXPECT_EQ(list.lstMessages->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Von"));
    const Notification arrived = messageNotification(QStringLiteral("t,,.wav"));
    EXPECT_EQ(arrived.summary + QLatin1Char('|') + arrived.body,
              QStringLiteral("Neue Nachricht|Von einem unbekannten Anrufer"));
    EXPECT_EQ(MessageWaiting(m).toolTip(), QStringLiteral("Kestrin: keine Nachrichten"));
}

TEST_F(Translation, OtherLocalesKeepTheEnglishTexts) {
    for (const char* name : {"C", "en_GB", "fr_FR"}) {
        Language other(name);
        frmMain window(frmMain::Services{telephony, sound});
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Answering Machine Kestrin")) << name;
        EXPECT_EQ(window.cmdOn->text(), QStringLiteral("&On")) << name;
    }
}

TEST_F(Translation, EachWindowKeepsItsAccessKeysApartAndItsButtonTextsInTheirButtons) {
    useLine();
    QDir().mkpath(messagesDir());
    for (const char* name : {"C", "de_DE"}) {
        SCOPED_TRACE(name);
        Language language(name);
        frmMain main(frmMain::Services{telephony, sound});
        EXPECT_EQ(layoutProblems(main).join(QStringLiteral("; ")).toStdString(), "");
        main.cmdOn->click();  // the captions of a machine that is on
        settle();
        ASSERT_TRUE(main.isOn());
        main.cmdPlay->setText(frmMain::tr("&Next"));
        EXPECT_EQ(layoutProblems(main).join(QStringLiteral("; ")).toStdString(), "");
        main.cmdOn->click();
        dlgSetup setup(main);
        EXPECT_EQ(layoutProblems(setup, std::strcmp(name, "C") != 0)
                      .join(QStringLiteral("; "))
                      .toStdString(),
                  "");
        dlgGreet greet(main);
        EXPECT_EQ(layoutProblems(greet).join(QStringLiteral("; ")).toStdString(), "");
        MessagesWindow list(main);
        EXPECT_EQ(layoutProblems(list).join(QStringLiteral("; ")).toStdString(), "");
    }
}

// Switching on and off, a call recorded, the owner calling in and playing by remote keys, and
// playback at the PC: all of it in German.
TEST_F(Translation, TheMachineWorksInGerman) {
    Language german("de_DE");
    useLineWithGreeting();
    clickOn();
    ASSERT_TRUE(m().isOn());
    EXPECT_EQ(m().cmdOn->text(), QStringLiteral("&Aus"));
    EXPECT_EQ(machineStatus(m()), QStringLiteral("Ein — wartet"));

    auto caller = ringingCall(5);
    advance(50 + 1000 + 100);  // answered, greeted, beeped: recording
    ASSERT_TRUE(m().stream.capturing());
    EXPECT_EQ(machineStatus(m()).left(8), QStringLiteral("Aufnahme"));
    caller->speak(tone(1.5));
    advance(2000);
    caller->hangUp();
    settle();
    advance(100);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].endsWith(QStringLiteral(",UNKNOWN,UNKNOWN.wav")))
        << messages()[0].toStdString();

    setSetting(QStringLiteral("Secret"), QStringLiteral("77"));
    clickOn();
    clickOn();
    ASSERT_TRUE(m().isOn()) << "switched off and on again";
    auto owner = ringingCall(5);
    advance(50);
    owner->key(QStringLiteral("77"));
    settle();
    EXPECT_TRUE(m().blnRemote);
    EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Weiter"));
    EXPECT_EQ(machineStatus(m()), QStringLiteral("Spielt dem Anrufer vor"));
    owner->key(QStringLiteral("3"));
    settle();
    advance(50);
    EXPECT_EQ(owner->disconnectCode(), DC_NORMAL);
    EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Hören"));
    EXPECT_EQ(messages().size(), 1) << "stopped before the message ended: kept";

    clickOn();
    ASSERT_FALSE(m().isOn());
    EXPECT_EQ(m().cmdOn->text(), QStringLiteral("&Ein"));
    m().cmdPlay->click();
    EXPECT_TRUE(m().blnPlaying);
    EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Weiter"));
    EXPECT_EQ(m().lblName->text(), QStringLiteral("UNKNOWN"));
    m().cmdPlay->click();  // Next: the message is over, and deleted
    advance(200);
    EXPECT_FALSE(m().blnPlaying);
    EXPECT_EQ(m().cmdPlay->text(), QStringLiteral("&Hören"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(boxes, QStringList());
}

TEST_F(Translation, TheMachinesBoxesSpeakGerman) {
    Language german("de_DE");
    useLine();
    setSetting(QStringLiteral("Card"), QStringLiteral("Line 9"));
    clickOn();
    setSetting(QStringLiteral("Card"), QStringLiteral("Line 1"));
    setSetting(QStringLiteral("NumRings"), QStringLiteral("x"));
    clickOn();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Das gewählte Gerät ist nicht zu finden, "
                                                 "wählen Sie Setup"),
                                  QStringLiteral("Die Einstellung NumRings enthält \"x\", das ist "
                                                 "keine ganze Zahl von -32768 bis 32767.\r"
                                                 "Korrigieren Sie sie unter Setup.")}));
    EXPECT_FALSE(m().isOn());

    // A line its registrar refuses: the box, and the title for as long as it lasts.
    setSetting(QStringLiteral("NumRings"), QStringLiteral("5"));
    line->setOutOfService(QStringLiteral("403 Forbidden"));
    settle();
    clickOn();
    EXPECT_TRUE(m().isOn());
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[2].startsWith(
        QStringLiteral("Die Anmeldung für ankommende Anrufe ist fehlgeschlagen.\r")));
    EXPECT_EQ(m().windowTitle(),
              QStringLiteral("Anrufbeantworter Kestrin - nicht angemeldet: 403 Forbidden"));
}

// A message's name is made from the caller-ID labels and the time stamp, never from a caption:
// a call without caller-ID gives the same name whatever language the texts are in.
TEST_F(Translation, MessageNamesDoNotChangeWithTheLanguage) {
    useLineWithGreeting();
    for (const char* name : {"C", "de_DE"}) {
        SCOPED_TRACE(name);
        Language texts(name, false);
        clickOn();
        for (const QString& old : messages()) QFile::remove(messagesDir() + QLatin1Char('/') + old);
        const QString before = m().GetTimeStamp();
        auto caller = ringingCall(5);
        advance(50 + 1000 + 100);
        caller->speak(tone(1.5));
        advance(2000);
        caller->hangUp();
        settle();
        advance(100);
        const QString after = m().GetTimeStamp();
        ASSERT_EQ(messages().size(), 1);
        const QString stored = messages()[0];
        EXPECT_TRUE(
            stored ==
                MessageFileName(before, QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN")) ||
            stored == MessageFileName(after, QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN")))
            << stored.toStdString();
        clickOn();
    }
}

// The program started as a user on a German desktop starts it: LANG=de_DE.UTF-8 and nothing
// else that names a language.
class GermanProgram : public Program {
  protected:
    GermanProgram() { env_.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8")); }
};

TEST_F(GermanProgram, HelpAndTheHeadlessSwitchOnBoxAreGerman) {
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    for (const char* text : {"Aufruf:", "Ein Anrufbeantworter: nimmt Anrufe", "--home <ORDNER>",
                             "Schaltet den Anrufbeantworter nach dem Laden ein"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(text))) << help.out.toStdString();

    const Outcome on = run({QStringLiteral("--switch-on"), QStringLiteral("--home"),
                            dir_.filePath(QStringLiteral("home"))},
                           {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    EXPECT_FALSE(on.crashed);
    EXPECT_EQ(on.code, 1);
    EXPECT_TRUE(on.err.contains(
        QStringLiteral("kestrin: Das gewählte Gerät ist nicht zu finden, wählen Sie Setup\n")))
        << on.err.toStdString();

    writeConfig(QStringLiteral("lines.ini"), "[a]\nlisten=127.0.0.1:99999\n");
    const Outcome badLines =
        run({QStringLiteral("--switch-on"), QStringLiteral("--home"),
             dir_.filePath(QStringLiteral("home"))},
            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    EXPECT_EQ(badLines.code, 1);
    EXPECT_TRUE(
        badLines.err.contains(QStringLiteral("kann so, wie sie geschrieben ist, nicht "
                                             "gelesen werden")))
        << badLines.err.toStdString();
    EXPECT_TRUE(badLines.err.contains(
        QStringLiteral("Zeile 2, Schlüssel „listen“: der Port ist keine Zahl von 1 bis 65535")))
        << badLines.err.toStdString();

    const Outcome noDisplay = run({QStringLiteral("--switch-on")});
    EXPECT_EQ(noDisplay.code, 1);
    EXPECT_TRUE(noDisplay.err.startsWith(
        QStringLiteral("kestrin: die Anzeige kann nicht geöffnet werden: weder DISPLAY noch "
                       "WAYLAND_DISPLAY ist gesetzt.\nUm Anrufe ohne Desktop anzunehmen")))
        << noDisplay.err.toStdString();
}

}  // namespace
}  // namespace kestrin::test
