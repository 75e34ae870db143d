// Message waiting: the count behind the tray follows the machine through recordings and
// playback, and each new message is announced with its caller as plain text.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "app/Icon.h"
#include "app/MessageWaiting.h"
#include "app/Tray.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::CallerId;

// The first comma ends the time and the last one starts the number, so a name may hold commas:
// "t,Doe, John,555.wav" gives "Doe, John" and "555". With a single comma the rest is the number,
// and with none the whole name without its extension is. Folders and the case of ".WAV" make no
// difference.
TEST(MessageNotification, NamesTheCallerFromTheFileNameAsPlainText) {
    struct Case {
        const char* file;
        const char* name;
        const char* number;
        const char* body;
    } cases[] = {
        {"22-12-2026 03-31-44,Alice Example,5551234.wav", "Alice Example", "5551234",
         "From Alice Example (5551234)"},
        {"/home/u/.local/share/Kestrin/Messages/t,Bob,77.WAV", "Bob", "77", "From Bob (77)"},
        {"t,Doe, John,555.wav", "Doe, John", "555", "From Doe, John (555)"},
        {"t,<b>Eve<-b> & Co,1.wav", "<b>Eve<-b> & Co", "1", "From <b>Eve<-b> & Co (1)"},
        {"t,UNKNOWN,.wav", "UNKNOWN", "", "From UNKNOWN"},
        {"t,,5550000.wav", "", "5550000", "From 5550000"},
        {"t,,.wav", "", "", "From an unknown caller"},
        // Read as the main window reads a name when it plays the message.
        {"t,5551234.wav", "", "5551234", "From 5551234"},
        {"not a message name.wav", "", "not a message name", "From not a message name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Caller caller = callerFromFileName(QString::fromUtf8(c.file));
        EXPECT_EQ(caller.name, QString::fromUtf8(c.name));
        EXPECT_EQ(caller.number, QString::fromUtf8(c.number));
        // The body puts the number in brackets only beside a name; a number alone follows "From"
        // directly, and with neither there is a fixed phrase.
        const Notification n = messageNotification(QString::fromUtf8(c.file));
        EXPECT_EQ(n.summary, QStringLiteral("New message"));
        EXPECT_EQ(n.body, QString::fromUtf8(c.body));
    }
}

class MessageWaitingTest : public MachineFixture {
  protected:
    // Puts a message straight into the folder, without a call. The tests store it before they
    // build the model, so it belongs to the starting count and not to the changes.
    void storeMessage(const QString& name, double seconds = 0.5) {
        QDir().mkpath(messagesDir());
        writeWav(messagesDir() + QLatin1Char('/') + name, tone(seconds));
    }
};

TEST_F(MessageWaitingTest, CountFollowsRecordingsAndPlayback) {
    useLine();
    writeWav(greetFile(), tone(1.0));
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("3"));
    storeMessage(QStringLiteral("t1,Old,1.wav"));
    frmMain& m = machine();
    MessageWaiting model(m);
    // The spies are attached after the model has taken its first count of 1, so the list of
    // changes checked below starts at 2.
    QSignalSpy counts(&model, &MessageWaiting::countChanged);
    QSignalSpy arrived(&model, &MessageWaiting::messageArrived);
    EXPECT_EQ(model.count(), 1) << "starts at what the folder holds";
    EXPECT_EQ(model.toolTip(), QStringLiteral("Kestrin: 1 message"));

    // A caller leaves a message.
    switchOn();
    auto call =
        ringingCall(3, CallerId{QStringLiteral("Alice Example"), QStringLiteral("5551234")});
    call->speak(tone(2.0, 300));
    // 50 ms to answer, 1100 ms for the one-second greeting and the beep, then the two seconds of
    // speech.
    advance(50 + 1100 + 2000);
    call->hangUp();
    settle();
    advance(100);
    ASSERT_EQ(messages().size(), 2) << messages().join('|').toStdString();
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.toolTip(), QStringLiteral("Kestrin: 2 messages"));
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0][1].toString(), QStringLiteral("From Alice Example (5551234)"));

    // The owner plays both: each one played to its end is deleted.
    m.cmdOn->click();
    m.cmdPlay->click();
    // At most 200 steps of 50 ms, ten seconds of machine time, so playback that does not delete
    // its messages fails the checks below instead of hanging the test.
    for (int i = 0; i < 200 && model.count() > 0; ++i) advance(50);
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.toolTip(), QStringLiteral("Kestrin: no messages"));
    QList<int> seen;
    for (const auto& args : counts) seen << args[0].toInt();
    EXPECT_EQ(seen, (QList<int>{2, 1, 0})) << "one change for each message, none repeated";
    EXPECT_EQ(arrived.size(), 1) << "playback announces nothing";
}

TEST_F(MessageWaitingTest, TrayIsSilentWithoutATrayAndItsBadgeShowsWaitingMessages) {
    storeMessage(QStringLiteral("t,A,1.wav"));
    Tray tray(machine());
    EXPECT_EQ(tray.model().count(), 1);
    // The icon must exist exactly when the desktop offers a tray, so the test holds with and
    // without one.
    EXPECT_EQ(tray.icon() != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
    // A new message with no notification service on the bus goes nowhere, and nothing breaks.
    emit machine().messageRecorded(QStringLiteral("t,B,2.wav"));
    settle();

    EXPECT_EQ(trayPicture(0).toImage(), deskTelephone().toImage());
    const QImage badge = trayPicture(3).toImage();
    EXPECT_NE(badge, deskTelephone().toImage());
    EXPECT_EQ(badge.pixelColor(14, 10), QColor(192, 0, 0)) << "a red badge in the top right corner";
    // Two different counts must give two different pictures, so the badge has to show more than
    // that something waits.
    EXPECT_NE(trayPicture(3).toImage(), trayPicture(4).toImage());
}

}  // namespace
}  // namespace kestrin::test
