/*
 * Checks the wording of the spoken prompts as text, without making any sound. For each locale a
 * scoped object switches the process-wide default locale and installs the translations, the
 * prompts are built under it, and the list is compared with the expected sentences. Locale and
 * translators are shared by the whole process, so each round must undo its own before the next
 * begins.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "app/Translations.h"
#include "speech/Prompts.h"
#include "speech/Speech.h"

namespace speech::test {
namespace {

// The program's translations and formats of one locale, for the span of a test.
class Language {
  public:
    // QLocale() copies the current default, so it has to be taken before setDefault replaces it.
    explicit Language(const char* name) : saved_(QLocale()) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        kestrin::installTranslations();
    }
    // Removes every translator found beneath the application object, not just those installed
    // here. The list is a copy, so deleting while looping is fine.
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

// What is said, checked before it is made into sound: in the owner's language, with the
// message's time in that locale's words and a number read digit by digit.
TEST(Prompts, TextsAreInTheLanguageOfTheProgramsTexts) {
    // An afternoon hour tells the two formats apart: 14:05 is read as 2:05 PM in English and 14:05
    // Uhr in German.
    const QDateTime friday(QDate(2026, 12, 25), QTime(14, 5));
    struct Case {
        const char* locale;
        QByteArray voice;
        QStringList said;
    } cases[] = {
        {"en_US",
         "en",
         {"Hello. Please leave a message after the tone.", "You have no messages.",
          "You have one message.", "You have 3 messages.",
          "Press 1 for the next message, 2 to repeat, 9 to keep it, 3 to stop.",
          "Message 1. Friday, December 25, 2:05 PM, from Alice Example, 5 5 5 1 2 3 4.",
          "Message 2. Friday, December 25, 2:05 PM, from an unknown caller.",
          "Message 3. Friday, December 25, 2:05 PM, from 5 5 5.", "End of messages. Goodbye."}},
        {"de_DE",
         "de",
         {"Hallo. Bitte hinterlassen Sie nach dem Signalton eine Nachricht.",
          "Sie haben keine Nachrichten.", "Sie haben eine Nachricht.", "Sie haben 3 Nachrichten.",
          "Drücken Sie 1 für die nächste Nachricht, 2 zum Wiederholen, 9 zum Behalten, 3 zum "
          "Beenden.",
          "Nachricht 1. Freitag, 25. Dezember, 14:05 Uhr, von Alice Example, 5 5 5 1 2 3 4.",
          "Nachricht 2. Freitag, 25. Dezember, 14:05 Uhr, von einem unbekannten Anrufer.",
          "Nachricht 3. Freitag, 25. Dezember, 14:05 Uhr, von 5 5 5.",
          "Ende der Nachrichten. Auf Wiederhören."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        Language language(c.locale);
        EXPECT_EQ(Speech::textsVoice(), c.voice);
        // The order must match `said`. Counts 0, 1 and 3 cover none, singular and plural;
        // "555-1234" loses its hyphen, UNKNOWN with a blank number becomes an unknown caller, and
        // an empty name leaves the number alone.
        const QStringList said = {
            prompts::defaultGreeting(),
            prompts::messageCount(0),
            prompts::messageCount(1),
            prompts::messageCount(3),
            prompts::keys(),
            prompts::announcement(1, friday, QStringLiteral("Alice Example"),
                                  QStringLiteral("555-1234")),
            prompts::announcement(2, friday, QStringLiteral("UNKNOWN"), QStringLiteral(" ")),
            prompts::announcement(3, friday, QString(), QStringLiteral("555")),
            prompts::endOfMessages(),
        };
        EXPECT_EQ(said, c.said);
    }
}

}  // namespace
}  // namespace speech::test
