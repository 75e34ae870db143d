/*
 * Checks how a call's time, caller name and number become a message's file name and how they are
 * read back from it. MessageFileName joins the parts with commas, puts a dash for characters that
 * would change the path or the way the name reads, and keeps the result within 255 UTF-8 bytes.
 * ShowMessageInfo, readMessageInfo and messageNotification split such a name again. Because the
 * first and the last comma are the borders, a caller name may hold commas itself. Further tests
 * cover which files count as messages and how the labels show caller text.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/MessageWaiting.h"
#include "messages/MessageInfo.h"
#include "messages/MessageName.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

class MessageFiles : public MachineFixture {
  protected:
    // Leaves an empty file, since these tests look at names only. A failed ASSERT_TRUE returns
    // from this helper alone, so the test goes on with the failure recorded.
    void touch(const QString& name) {
        QFile f(messagesDir() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
};

// The parts of a message's name, as the main window shows them and as the Messages window reads
// them.
TEST_F(MessageFiles, ShowMessageInfoReadsTheNameBetweenTheFirstCommaAndTheLast) {
    struct Case {
        const char* file;
        const char* time;  // nullptr: not in the name; the label keeps what it showed
        // nullptr here means fewer than two commas: in "t,n.wav" the first comma is also the last,
        // so nothing lies between them. An empty string is a part that is present but blank, as in
        // ",,.wav".
        const char* name;
        // Read after the last comma without the ending of four characters. "ab" in "t,n,ab" is
        // shorter than that, so there is no number.
        const char* number;
    } cases[] = {
        {"12-24-99 3-04-05 PM,Smith,555.wav", "12-24-99 3-04-05 PM", "Smith", "555"},
        {"t,Smith, John,555.wav", "t", "Smith, John", "555"},
        {"t,a,,b,c,.wav", "t", "a,,b,c", ""},
        {"t,n.wav", "t", nullptr, "n"},
        {"hello.wav", nullptr, nullptr, "hello"},
        {",,.wav", "", "", ""},
        {"t,n,ab", "t", "n", nullptr},
    };
    frmMain& m = machine();
    for (const Case& c : cases) {
        // Set anew for each case, so that a label left alone can be told from one set to an empty
        // text.
        m.lblTime->setText(QStringLiteral("before"));
        m.lblName->setText(QStringLiteral("before"));
        m.lblNumber->setText(QStringLiteral("before"));
        m.ShowMessageInfo(QString::fromUtf8(c.file));
        auto expect = [](const char* e) {
            return e ? QString::fromUtf8(e) : QStringLiteral("before");
        };
        EXPECT_EQ(m.lblTime->text(), expect(c.time)) << c.file;
        EXPECT_EQ(m.lblName->text(), expect(c.name)) << c.file;
        EXPECT_EQ(m.lblNumber->text(), expect(c.number)) << c.file;

        // Keeps a missing part apart from an empty one: nullptr asks for no value, "" for a value
        // that is empty.
        auto same = [](const std::optional<QString>& got, const char* want) {
            return want ? got == QString::fromUtf8(want) : !got.has_value();
        };
        const MessageInfoParts p = readMessageInfo(QString::fromUtf8(c.file));
        EXPECT_TRUE(same(p.time, c.time)) << c.file;
        EXPECT_TRUE(same(p.name, c.name)) << c.file;
        EXPECT_TRUE(same(p.number, c.number)) << c.file;
    }
}

TEST_F(MessageFiles, CountShowsOrdinaryWavFilesInAnyCaseOnly) {
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("0")) << "an empty folder shows 0";
    touch(QStringLiteral("a,b,c.wav"));
    touch(QStringLiteral("LOUD,B,C.WAV"));
    touch(QStringLiteral(".hidden.wav"));
    touch(QStringLiteral("notes.txt"));
    // A folder whose name ends in .wav must not count as a message.
    ASSERT_TRUE(QDir(messagesDir()).mkdir(QStringLiteral("folder.wav")));
    machine().ShowMessageCount();
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("2"));
    QStringList listed = machine().GetMessages();
    // Sorting makes the comparison independent of the order listed; capitals sort before small
    // letters, so "LOUD" comes first.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("LOUD,B,C.WAV"), QStringLiteral("a,b,c.wav")}));
}

TEST_F(MessageFiles, TimeTextReplacesSlashesAndColonsAndKeepsEverythingElse) {
    EXPECT_EQ(ReplaceTimeSeparators(QStringLiteral("12/24/99 3:04:05 PM")),
              QStringLiteral("12-24-99 3-04-05 PM"));
    EXPECT_EQ(ReplaceTimeSeparators(QStringLiteral("24.12.99 15:04:05")),
              QStringLiteral("24.12.99 15-04-05"));
    // The clock decides this text, so only the absence of separators can be checked.
    const QString now = machine().GetTimeStamp();
    EXPECT_FALSE(now.contains(QLatin1Char('/')) || now.contains(QLatin1Char(':')))
        << now.toStdString();
    // The stamp follows the locale from one call to the next ("12-25-26 ..." and "25.12.26 ...").
    const QLocale saved;
    // Going back to en_US shows that a format kept from the German round would be noticed.
    for (const char* name : {"en_US", "de_DE", "en_US"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        const QString stamp = machine().GetTimeStamp();
        // Looks at the date alone, the text before the first space: "25.12.26" has two dots,
        // "12-25-26" none.
        EXPECT_EQ(stamp.section(QLatin1Char(' '), 0, 0).count(QLatin1Char('.')),
                  QByteArray(name) == "de_DE" ? 2 : 0)
            << stamp.toStdString();
    }
    // The default locale belongs to the whole process, so later tests would otherwise run in the
    // last one set here.
    QLocale::setDefault(saved);
}

TEST_F(MessageFiles, CallerIdNeverChangesWhereTheFileGoes) {
    struct Case {
        QString name;
        QString number;
        QString expected;
    } cases[] = {
        {QStringLiteral("Smith, John"), QStringLiteral("555"),
         QStringLiteral("t,Smith, John,555.wav")},
        {QStringLiteral("../../etc"), QStringLiteral("1/2"), QStringLiteral("t,..-..-etc,1-2.wav")},
        {QStringLiteral("a\nb\tc"), QString(QChar(0)) + QStringLiteral("x"),
         QStringLiteral("t,a-b-c,-x.wav")},
        {QStringLiteral("<b>x</b>"), QStringLiteral("*#"), QStringLiteral("t,<b>x<-b>,*#.wav")},
        // Invisible format characters would make the name read otherwise ("exe.wav").
        {QStringLiteral("\u202Egnp.exe"), QStringLiteral("1\u200B2\uFEFF"),
         QStringLiteral("t,-gnp.exe,1-2-.wav")},
        {QStringLiteral("a\u2066b\u061Cc\U000E0041\u0085"), QStringLiteral("\u00AD9"),
         QStringLiteral("t,a-b-c--,-9.wav")},
        // Line and paragraph separators would break the name onto a second line.
        {QStringLiteral("Eve\u2028Smith"), QStringLiteral("1\u20292"),
         QStringLiteral("t,Eve-Smith,1-2.wav")},
        {QStringLiteral("\u2029\u2028"), QStringLiteral("\u2028"), QStringLiteral("t,--,-.wav")},
    };
    // Each character replaced gives one dash, even one that takes two UTF-16 units: U+E0041 and
    // U+0085 after the "c" become "--", not three dashes. Commas in the name stay.
    for (const Case& c : cases)
        EXPECT_EQ(MessageFileName(QStringLiteral("t"), c.name, c.number), c.expected)
            << c.name.toStdString();
}

TEST_F(MessageFiles, LongNamesAreCutOnACodePointWithinTheFileSystemLimit) {
    const QString longName = QString(300, QChar(0x00E9));  // two UTF-8 bytes each
    const QString name = MessageFileName(QStringLiteral("t"), longName, QStringLiteral("1"));
    EXPECT_LE(name.toUtf8().size(), 255);
    // "t," and ",1.wav" take 8 bytes and leave 247. That holds 123 letters of two bytes, 246 in
    // all, so the name ends at 254 and one byte stays unused.
    EXPECT_GE(name.toUtf8().size(), 254);
    EXPECT_TRUE(name.endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "no broken UTF-8 sequence";

    // Makes 200 whole emoji, 800 bytes in UTF-8, by putting a full pair in place of each lone high
    // surrogate.
    const QString emoji =
        QString(200, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600"));
    const QString cut = MessageFileName(QStringLiteral("t"), emoji, QString());
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_FALSE(cut.at(cut.size() - 5).isHighSurrogate()) << "no half of a surrogate pair";
}

TEST_F(MessageFiles, ALongNameIsCutAndTheTimeAndTheNumberStayWhole) {
    const QString time = QStringLiteral("12-24-99 3-04-05 PM");
    QString emoji;
    for (int i = 0; i < 70; ++i) emoji += QStringLiteral("\U0001F600");
    struct Case {
        QString name, number;
    } cases[] = {
        {emoji, QStringLiteral("5551234")},
        {QString(300, QLatin1Char('x')), QStringLiteral("+44 20 7946 0000")},
        {emoji, QString(100, QLatin1Char('9'))},
    };
    for (const Case& c : cases) {
        const QString file = MessageFileName(time, c.name, c.number);
        EXPECT_LE(file.toUtf8().size(), 255);
        // An emoji takes four bytes, so up to three may stay free. In the first case the time,
        // commas, number and ending take 32 bytes; 55 emoji fill 220 of the other 223, which gives
        // 252.
        EXPECT_GE(file.toUtf8().size(), 252) << "the name fills the room left";
        EXPECT_TRUE(file.startsWith(time + QLatin1Char(','))) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QLatin1Char(',') + c.number + QStringLiteral(".wav")))
            << file.toStdString();
        // Fields 1 to -2 are what lies between the first and the last comma. It must be an
        // unchanged beginning of the caller's name.
        EXPECT_TRUE(c.name.startsWith(file.section(QLatin1Char(','), 1, -2)));
    }
    // A forged number too long for any name: it is cut, never the time.
    const QString forged = MessageFileName(time, emoji, QString(400, QLatin1Char('7')));
    EXPECT_LE(forged.toUtf8().size(), 255);
    // Two commas in a row show that the name gave up all its room before the number lost a digit.
    // At most 230 of the 400 digits fit beside the time.
    EXPECT_TRUE(forged.startsWith(time + QStringLiteral(",,777"))) << forged.toStdString();
}

TEST_F(MessageFiles, FormatCharactersInACallerIdShowInertOnScreen) {
    useLineWithGreeting();
    switchOn();
    auto call = ringingCall(1);
    call->deliverCallerId({QStringLiteral("\u202Egnp.exe"), QStringLiteral("5\u200F55")});
    settle();
    frmMain& m = machine();
    EXPECT_EQ(m.lblName->text(), QStringLiteral("-gnp.exe"));
    EXPECT_EQ(m.lblNumber->text(), QStringLiteral("5-55"));
    call->hangUp();
    settle();

    // A file put into the folder by other means, read back for the labels and the notification.
    const QString file = QStringLiteral("t\u202E,Eve\u2067 \u202Dx,1\u200E2.wav");
    // This name never went through MessageFileName, so the reading side has to replace the
    // characters itself.
    m.ShowMessageInfo(file);
    EXPECT_EQ(m.lblTime->text(), QStringLiteral("t-"));
    EXPECT_EQ(m.lblName->text(), QStringLiteral("Eve- -x"));
    EXPECT_EQ(m.lblNumber->text(), QStringLiteral("1-2"));
    // The notification starts from the raw name too and cannot rely on what the labels were given.
    EXPECT_EQ(messageNotification(file).body, QStringLiteral("From Eve- -x (1-2)"));

    // Nor does a separator break a label or the notification onto a second line.
    call = ringingCall(1);
    call->deliverCallerId({QStringLiteral("Eve\u2028Smith"), QStringLiteral("5\u202955")});
    settle();
    EXPECT_EQ(m.lblName->text(), QStringLiteral("Eve-Smith"));
    EXPECT_EQ(m.lblNumber->text(), QStringLiteral("5-55"));
    call->hangUp();
    settle();
    const QString split = QStringLiteral("t\u2029,Eve\u2028Smith,1\u20292.wav");
    m.ShowMessageInfo(split);
    EXPECT_EQ(m.lblTime->text(), QStringLiteral("t-"));
    EXPECT_EQ(m.lblName->text(), QStringLiteral("Eve-Smith"));
    EXPECT_EQ(messageNotification(split).body, QStringLiteral("From Eve-Smith (1-2)"));
}

TEST_F(MessageFiles, CallerInformationShowsAsPlainText) {
    frmMain& m = machine();
    // File names keep "<" and ">", so a caller can send markup. A label left to detect its format
    // would render this as bold text instead of showing the tags.
    m.lblName->setText(QStringLiteral("<b>x</b>"));
    EXPECT_EQ(m.lblName->textFormat(), Qt::PlainText);
    EXPECT_EQ(m.lblNumber->textFormat(), Qt::PlainText);
    EXPECT_EQ(m.lblTime->textFormat(), Qt::PlainText);
}

}  // namespace
}  // namespace kestrin::test
