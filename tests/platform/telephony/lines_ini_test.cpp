/*
 * Checks how the lines file is edited, saved and read. LinesText changes rows in memory and gives
 * back the whole text, writeLinesFile puts a text on disk after comparing the file with the bytes
 * its caller last read, and the SIP and modem readers both parse the same text. The editing cases
 * compare complete texts, so a stray change to one byte fails them. The disk cases work in a
 * temporary folder made anew for each case.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/telephony/LinesWriter.h"
#include "platform/telephony/modem/ModemConfig.h"
#include "platform/telephony/sip/LinesConfig.h"

namespace platform::telephony {
namespace {

// A file as an owner keeps it: comments, odd spacing, a key this version does not know, a
// modem group, CRLF rows in one group and no line break at the end.
const char* const kOwnersFile =
    "; my lines\n"
    "[office]\n"
    "name = Office line   \n"
    "# the provider's\n"
    "registrar=sip:sip.example.com\n"
    "user=5551234\n"
    "password=old\n"
    "future_key=kept as it is\n"
    "\n"
    "; the landline, below\n"
    "[home]\r\n"
    "modem=/dev/ttyACM0\r\n"
    "[spare]\n"
    "listen=127.0.0.1:5070";

TEST(LinesText, ChangesOnlyTheRowsItMustAndKeepsEveryOtherByteAndTheOrder) {
    LinesText t(QString::fromUtf8(kOwnersFile));
    EXPECT_TRUE(t.set("office", "password", "new"));                // on its row
    // NAME finds the lower-case row, which keeps its own spelling and the spaces round its equals
    // sign. The outer spaces of the value would be lost without the quotes.
    EXPECT_TRUE(t.set("office", "NAME", " Office, with spaces "));  // quoted, spacing kept
    // The new row goes after future_key but before the blank line, so the comment above [home]
    // stays next to its group.
    EXPECT_TRUE(t.set("office", "expires", "600"));                 // after the last key
    EXPECT_TRUE(t.set("home", "name", "Landline"));                 // a CRLF group
    // The last row first gets the line break it lacked; the text then ends without one again.
    EXPECT_TRUE(t.set("spare", "user", "u"));                       // no break at the end
    // Only the row goes: the comment above it stays.
    t.remove("office", "registrar");
    EXPECT_EQ(t.text().toStdString(),
              "; my lines\n"
              "[office]\n"
              "name = \" Office, with spaces \"\n"
              "# the provider's\n"
              "user=5551234\n"
              "password=new\n"
              "future_key=kept as it is\n"
              "expires=600\n"
              "\n"
              "; the landline, below\n"
              "[home]\r\n"
              "modem=/dev/ttyACM0\r\n"
              "name=Landline\r\n"
              "[spare]\n"
              "listen=127.0.0.1:5070\n"
              "user=u");

    // Three groups give two lines, since [home] has a modem key and is left to the modem reader.
    const auto read = sip::parseLines(t.text());
    ASSERT_EQ(read.lines.size(), 2u);
    EXPECT_EQ(read.lines[0].name, " Office, with spaces ");
    EXPECT_EQ(read.lines[0].password, "new");

    // The comment inside the group goes with it, while the blank line and the comment before
    // [home] stay.
    t.removeGroup("office");
    EXPECT_TRUE(t.addGroup("new line"));
    EXPECT_TRUE(t.set("new line", "listen", "127.0.0.1:5080"));
    EXPECT_EQ(t.text().toStdString(),
              "; my lines\n"
              "\n"
              "; the landline, below\n"
              "[home]\r\n"
              "modem=/dev/ttyACM0\r\n"
              "name=Landline\r\n"
              "[spare]\n"
              "listen=127.0.0.1:5070\n"
              "user=u\n"
              "\n"
              "[new line]\n"
              "listen=127.0.0.1:5080\n");
}

TEST(LinesText, RefusesWhatWouldBecomeMoreThanOneRow) {
    LinesText t(QStringLiteral("[a]\nname=A\n"));
    const QString before = t.text();
    // Written as it is, this value would open a group [b] with a listening address of its own.
    EXPECT_FALSE(t.set("a", "password", "x\n[b]\nlisten=0.0.0.0:5060"));
    // A carriage return alone counts as a line break too.
    EXPECT_FALSE(t.set("a", "password", "x\rlisten=1"));
    EXPECT_FALSE(t.set("a", "user=x\nlisten", "1"));
    // Setting a key never creates its group; addGroup has to come first.
    EXPECT_FALSE(t.set("missing", "name", "M"));
    EXPECT_FALSE(t.addGroup("b]\n[c"));
    EXPECT_FALSE(t.addGroup("a"));
    EXPECT_EQ(t.text(), before);
}

class LinesFileWrite : public ::testing::Test {
  protected:
    // The fixture does not make the Kestrin folder, so the first writeLinesFile must. QFile
    // creates no folders, hence handWrite works only after that.
    QString path() const { return dir.filePath("Kestrin/lines.ini"); }
    QByteArray contents() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void handWrite(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

TEST_F(LinesFileWrite, WritesANewFileForItsOwnerOnlyAndReplacesIt) {
    ASSERT_EQ(writeLinesFile(path(), std::nullopt, "[a]\n").outcome, LinesWrite::Written);
    EXPECT_EQ(contents(), "[a]\n");
    // Masks out the owner's read and write bits; whatever is left would be execute rights or
    // access for others.
    EXPECT_EQ(QFile(path()).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions{});
    // Opens the old file to others, to show that the replacement does not take over its
    // permissions.
    QFile(path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_EQ(writeLinesFile(path(), QByteArray("[a]\n"), "[b]\n").outcome, LinesWrite::Written);
    EXPECT_EQ(contents(), "[b]\n");
    EXPECT_FALSE(QFile(path()).permissions() & QFile::ReadOther);
}

TEST_F(LinesFileWrite, AHandEditMadeSinceTheReadIsNeverOverwritten) {
    ASSERT_EQ(writeLinesFile(path(), std::nullopt, "[a]\n").outcome, LinesWrite::Written);
    handWrite("[a]\n; the owner's edit\n");
    // The expected bytes lack the owner's comment row, so they differ from the disk and nothing is
    // written.
    EXPECT_EQ(writeLinesFile(path(), QByteArray("[a]\n"), "[a]\nname=A\n").outcome,
              LinesWrite::ChangedMeanwhile);
    EXPECT_EQ(contents(), "[a]\n; the owner's edit\n");
    // A file that appeared since the window found none is the owner's too.
    QFile::remove(path());
    handWrite("[c]\n");
    // nullopt says that no file was found, which [c] now contradicts.
    EXPECT_EQ(writeLinesFile(path(), std::nullopt, "[d]\n").outcome, LinesWrite::ChangedMeanwhile);
    EXPECT_EQ(contents(), "[c]\n");
}

TEST(LinesIni, BothReadersReadTheRowsAlikeAndSayTheSameFaultInTheSameWords) {
    struct Case {
        const char* text;
        const char* fault;  // from the reader of the group's kind
    } cases[] = {
        {"[s]\nring_interval=0\n", "line 2, key \"ring_interval\": not a number of seconds"},
        {"[m]\nmodem=/dev/ttyACM0\nring_timeout=0\n",
         "line 3, key \"ring_timeout\": not a number of seconds"},
        {"[s]\nlisen=1\n", "line 2, key \"lisen\": no such key"},
        {"[m]\nmodem=/dev/ttyACM0\nlisen=1\n", "line 3, key \"lisen\": no such key"},
        {"[m]\n  MODEM = \"/dev/ttyACM0\"\nname=\"nope\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const auto sip = sip::parseLines(text);
        const auto modem = modem::parseModemLines(text);
        // Pooling both lists shows that the reader of the other kind stays silent: one fault must
        // give exactly one problem.
        const QStringList all = sip.problems + modem.problems;
        // An empty fault marks the text that both readers must accept.
        if (*c.fault) {
            ASSERT_EQ(all.size(), 1) << all.join('|').toStdString();
            EXPECT_TRUE(all[0].startsWith(QString::fromUtf8(c.fault))) << all[0].toStdString();
        } else {
            EXPECT_TRUE(all.isEmpty()) << all.join('|').toStdString();
            ASSERT_EQ(modem.lines.size(), 1u);
            EXPECT_EQ(modem.lines[0].device, "/dev/ttyACM0");
            // A lone opening quote is part of the name; only a matching pair, as round the device,
            // is taken off.
            EXPECT_EQ(modem.lines[0].name, "\"nope");
        }
    }
    // A row outside every line is reported once, by the SIP reader.
    const QString stray = QStringLiteral("stray\n[m]\nmodem=/dev/ttyACM0\n");
    EXPECT_EQ(sip::parseLines(stray).problems.size(), 1);
    EXPECT_TRUE(modem::parseModemLines(stray).problems.isEmpty());
}

}  // namespace
}  // namespace platform::telephony
