// Start-up: --switch-on as a click on On once the window has loaded, a machine that serves
// calls while its message folder is still being listed, and the check of the program's folder.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include "app/StartUp.h"
#include "messages/MessageStore.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

class SwitchOnAtStart : public MachineFixture {};

// switchOnWhenLoaded() only queues the switch-on, so the caption still reads &On straight after
// the call. settle() then runs the event loop, and the outcome reaches the callback.
TEST_F(SwitchOnAtStart, SwitchesOnOnceLoadedWithTheMessagesOfAClickOnOn) {
    struct Case {
        const char* card;
        bool on;
        QStringList boxes;
    } cases[] = {
        {"Line 1", true, {}},
        {"Line 9", false, {QStringLiteral("Can not find selected device, choose Setup")}},
        {"", false, {QStringLiteral("Can not find selected device, choose Setup")}},
    };
    useLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        boxes.clear();
        setSetting(QStringLiteral("Card"), QString::fromLatin1(c.card));
        frmMain& m = machine();
        const int registrations = line->registrations();
        // Empty until the callback runs, which keeps "never reported" apart from "reported off".
        std::optional<bool> reported;
        switchOnWhenLoaded(m, [&](bool on) { reported = on; });
        EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&On")) << "waits for the event loop";
        settle();
        ASSERT_TRUE(reported.has_value());
        EXPECT_EQ(*reported, c.on);
        EXPECT_EQ(m.isOn(), c.on);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(line->registrations(), registrations + (c.on ? 1 : 0));
        EXPECT_EQ(m.cmdSetup->isEnabled(), !c.on);
        // Back to off, or the next case would not find the caption &On before its own switch-on.
        if (m.isOn()) m.cmdOn->click();
    }
}

// The same button switches off a machine that is on, so a blind click would end its service. The
// count of 1 also rules out a switch off and on again.
TEST_F(SwitchOnAtStart, AMachineAlreadyOnIsLeftOn) {
    useLine();
    switchOn();
    switchOnWhenLoaded(machine());
    settle();
    EXPECT_TRUE(machine().isOn());
    EXPECT_EQ(line->registrations(), 1);
}

TEST_F(SwitchOnAtStart, ServesCallsWhileItsMessagesAreListedAndShowsTheirCountOnceTheyAre) {
    useLine();
    // With 5 rings normally and 2 for the toll saver, a call answered after the two rings below
    // can only have been answered by the toll saver.
    setSetting(QStringLiteral("NumRings"), QStringLiteral("5"));
    setSetting(QStringLiteral("TollSaver"), QStringLiteral("2"));
    QDir().mkpath(messagesDir());
    for (int i = 0; i < 2000; ++i) {
        QFile f(messagesDir() + QStringLiteral("/t%1,n,1.wav").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto* store = new MessageStore(messagesDir(), nullptr, MessageStore::FirstListing::Ahead);
    frmMain m(frmMain::Services{telephony, sound, nullptr, store});
    EXPECT_EQ(m.lblNumMsg->text(), QString()) << "blank until the folder has been listed";
    switchOnWhenLoaded(m);
    settle();
    ASSERT_TRUE(m.isOn());
    // Answered at the toll saver's ring, whether or not the listing is in by then.
    auto call = line->offerCall();
    settle();
    for (int ring = 0; ring < 2; ++ring) {
        line->ring();
        settle();
    }
    advance(50);
    EXPECT_TRUE(call->answered());

    // The listing takes real time, so this limit is on the wall clock. The loop ends as soon as
    // the label has a text; after 30 seconds it gives up and the check below fails instead of
    // hanging.
    const QDeadlineTimer deadline(30000);
    while (m.lblNumMsg->text().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Read before the caller hangs up: the count arrives while the call is still being served.
    EXPECT_EQ(m.lblNumMsg->text(), QStringLiteral("2000"));
    call->hangUp();
    settle();
    m.cmdOn->click();
}

TEST(ProgramFolder, ProblemNamesTheFolderThatCannotBeWritten) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file")));
    // A plain file where a parent folder is needed: "file/home" can never be created beneath it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    QDir().mkpath(readOnly + QStringLiteral("/Messages"));
    // Read and execute let the owner enter and list the folder but create nothing in it. The home
    // above stays writable, so the problem must name Messages and not the home.
    QFile::setPermissions(readOnly + QStringLiteral("/Messages"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case {
        QString folder;
        std::optional<QString> named;  // the folder the message names, none when all is well
    } cases[] = {
        {dir.filePath(QStringLiteral("fresh/home")), std::nullopt},
        {dir.path(), std::nullopt},
        {dir.filePath(QStringLiteral("file/home")), dir.filePath(QStringLiteral("file/home"))},
        {readOnly, readOnly + QStringLiteral("/Messages")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        if (c.folder == readOnly && geteuid() == 0) continue;  // root writes anywhere
        const std::optional<QString> problem = programFolderProblem(c.folder);
        // Both or neither: this also guards the use of *c.named below, which is empty for the
        // folders that are fine.
        ASSERT_EQ(problem.has_value(), c.named.has_value()) << problem.value_or("").toStdString();
        if (problem) {
            // The newlines on both sides demand the whole path on a line of its own; a longer or
            // shorter path would not match.
            EXPECT_TRUE(problem->contains(QLatin1Char('\n') + *c.named + QLatin1Char('\n')))
                << problem->toStdString();
            EXPECT_TRUE(problem->contains(QStringLiteral("--home")));
        } else {
            // Neither good folder had a Messages folder before, and "fresh/home" did not exist at
            // all, so the check itself creates what is needed.
            EXPECT_TRUE(QDir(c.folder + QStringLiteral("/Messages")).exists());
            // Names with a leading dot are left out of a listing unless QDir::Hidden is given;
            // without it this check would pass even with a file left over.
            EXPECT_EQ(QDir(c.folder).entryList({QStringLiteral(".write-test*")},
                                               QDir::Files | QDir::Hidden),
                      QStringList())
                << "the write test leaves nothing behind";
        }
    }
}

}  // namespace
}  // namespace kestrin::test
