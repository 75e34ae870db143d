// The windows speak the user's language: German from a German locale, English texts unchanged
// otherwise; and the program started with LANG=de_DE.UTF-8 finds its German texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTranslator>
#include <QTreeView>

#include "app/MessagesWindow.h"
#include "app/Translations.h"
#include "app/frmMain.h"
#include "dialogs/dlgGreet.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

// The translations of one locale, loaded for the span of a test.
class Language {
  public:
    explicit Language(const char* name) : saved_(QLocale()) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        installTranslations();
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

class Translation : public MachineFixture {};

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
    MessagesWindow messages(m);
    EXPECT_EQ(messages.windowTitle(), QStringLiteral("Nachrichten"));
    EXPECT_EQ(messages.cmdPlay->text(), QStringLiteral("&Hören"));
    EXPECT_EQ(messages.lblStatus->text(), QStringLiteral("Aus"));
    EXPECT_EQ(messages.lstMessages->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Von"));
}

TEST_F(Translation, OtherLocalesKeepTheEnglishTexts) {
    for (const char* name : {"C", "en_GB", "fr_FR"}) {
        Language other(name);
        frmMain window(frmMain::Services{telephony, sound});
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Answering Machine Kestrin")) << name;
        EXPECT_EQ(window.cmdOn->text(), QStringLiteral("&On")) << name;
    }
}

}  // namespace
}  // namespace kestrin::test
