// When a message came: the time its name starts with, read as the locale wrote it, else the
// file's own time; the Received column and the play order both follow it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "messages/MessageName.h"
#include "messages/MessageStore.h"
#include "messages/MessageTime.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

// The name the machine writes for a call at `when` in `locale`.
QString nameAt(const QDateTime& when, const QLocale& locale, const QString& caller) {
    const QString time = ReplaceTimeSeparators(locale.toString(when, timeStampFormat(locale)));
    return MessageFileName(time, caller, QStringLiteral("555"));
}

TEST(MessageTime, ANameGivesItsTimeInTheLocaleThatWroteIt) {
    const QDateTime afternoon(QDate(2026, 12, 24), QTime(15, 4, 5));
    const QDateTime afterMidnight(QDate(2026, 1, 2), QTime(0, 7, 9));
    // Digits, month names, morning and afternoon texts and invisible marks of many scripts.
    for (const char* name : {"en_US", "de_DE", "C", "fr_FR", "ja_JP", "ar_EG", "fa_IR", "ko_KR",
                             "zh_CN", "hi_IN", "ru_RU", "he_IL"}) {
        const QLocale locale{QLatin1String(name)};
        for (const QDateTime& when : {afternoon, afterMidnight}) {
            const QString file = nameAt(when, locale, QStringLiteral("Doe, John"));
            SCOPED_TRACE(file.toStdString());
            EXPECT_EQ(timeFromMessageName(file, locale), when);
        }
    }
}

TEST(MessageTime, ANameThatIsNotOursGivesNoTime) {
    const struct {
        const char* locale;
        const char* file;
        std::optional<QDateTime> when;
    } cases[] = {
        {"en_US", "12-24-26 3-04-05 PM,Smith,555.wav", QDateTime({2026, 12, 24}, {15, 4, 5})},
        {"en_US", "12-24-26 12-04-05 AM,Smith,555.wav", QDateTime({2026, 12, 24}, {0, 4, 5})},
        {"en_US", "12-24-99 3-04-05 PM,Smith,555.wav", QDateTime({1999, 12, 24}, {15, 4, 5})},
        {"de_DE", "24.12.26 15-04-05,Smith,555.wav", QDateTime({2026, 12, 24}, {15, 4, 5})},
        {"en_US", "24.12.26 15-04-05,Smith,555.wav", std::nullopt},  // another locale's
        {"de_DE", "24.12.2026 00_00_01,Caller 1,555.wav", std::nullopt},
        {"en_US", "13-24-26 3-04-05 PM,Smith,555.wav", std::nullopt},  // no 13th month
        {"en_US", "2-30-26 3-04-05 PM,Smith,555.wav", std::nullopt},   // no 30 February
        {"en_US", "12-24-26 13-04-05 PM,Smith,555.wav", std::nullopt},
        {"en_US", "12-24-26 3-04-05 PM copy,Smith,555.wav", std::nullopt},
        {"en_US", "Copy of 12-24-26 3-04-05 PM,Smith,555.wav", std::nullopt},
        {"en_US", "12-24-26,Smith,555.wav", std::nullopt},
        {"en_US", ",Smith,555.wav", std::nullopt},
        {"en_US", "holiday.wav", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(timeFromMessageName(QString::fromUtf8(c.file), QLocale(QLatin1String(c.locale))),
                  c.when);
    }
}

class MessageTimeOrder : public MachineFixture {
  protected:
    void store(const QString& name, const QDateTime& fileTime) {
        const QString path = messagesDir() + QLatin1Char('/') + name;
        writeWav(path, tone(0.1));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(fileTime, QFileDevice::FileModificationTime));
    }
};

TEST_F(MessageTimeOrder, MessagesCopiedInByHandKeepTheirCallsTimeAndPlaceInTheOrder) {
    QDir().mkpath(messagesDir());
    const QLocale locale;
    const QDateTime copied = QDateTime::currentDateTime().addSecs(-60);
    const QDateTime first(QDate(2026, 3, 1), QTime(8, 0, 0));
    const QDateTime second(QDate(2026, 3, 2), QTime(9, 30, 0));
    // Copied in today, the later call first; a file of no call at all sits between them by
    // its own time.
    const QString a = nameAt(first, locale, QStringLiteral("A"));
    const QString b = nameAt(second, locale, QStringLiteral("B"));
    const QString byHand = QStringLiteral("holiday.wav");
    store(b, copied);
    store(a, copied.addSecs(10));
    store(byHand, QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));

    EXPECT_EQ(machine().GetMessages(), (QStringList{a, byHand, b}));
    MessageStore& s = machine().messageStore();
    EXPECT_EQ(s.at(s.indexOf(a)).received(), first);
    EXPECT_EQ(s.at(s.indexOf(b)).received(), second);
    EXPECT_EQ(s.at(s.indexOf(byHand)).received(), QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0)));
}

}  // namespace
}  // namespace kestrin::test
