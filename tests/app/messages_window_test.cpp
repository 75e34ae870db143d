// The Messages window: the list of waiting messages with who called, when and for how long,
// following the folder live; opened from the count panel and the tray.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocalSocket>
#include <QMimeData>
#include <QPaintEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "app/MessageListModel.h"
#include "app/MessagesWindow.h"
#include "app/MessagesWindowOnDemand.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "app/WindowState.h"
#include "audio/MessagePlayer.h"
#include "messages/DeleteMessage.h"
#include "messages/MessageName.h"
#include "messages/MessageStore.h"
#include "platform/desktop/Settings.h"
#include "support/MachineFixture.h"

// Readable lists in failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kestrin::test {
namespace {

// Adds to MachineFixture one window made on demand, helpers that write message files, and helpers
// that read the table back as text. As a member of the derived class, window_ is destroyed before
// anything the base class holds. Tests that need a fresh window reset window_ and call window()
// again.
class MessagesWindowTest : public MachineFixture {
  protected:
    // Writes a tone of the given length under exactly the name given, so hidden names and names
    // that do not end in .wav can be made as well. Without a valid time the file keeps the moment
    // it was written. Tests whose order of rows matters pass explicit times, since files written
    // one right after another could tie.
    QString store(const QString& name, double seconds = 1.0, const QDateTime& when = QDateTime()) {
        const QString path = messagesDir() + QLatin1Char('/') + name;
        writeWav(path, tone(seconds));
        if (when.isValid()) setTime(path, when);
        return path;
    }
    // setFileTime needs an open file, hence the open for reading and writing. A failing ASSERT
    // leaves this helper only, and the calling test goes on.
    static void setTime(const QString& path, const QDateTime& when) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Nothing is built until the first call, also when that call comes through rows() or choose().
    // Files stored before it are thus found when the window is made, and files stored after it
    // have to arrive as live changes.
    MessagesWindow& window() {
        if (!window_) {
            QDir().mkpath(messagesDir());
            window_ = std::make_unique<MessagesWindow>(machine());
        }
        return *window_;
    }
    // The list as shown: one line of From|Number|Received|Length per row, top to bottom.
    QStringList rows(int columns = MessageListModel::ColumnCount) {
        // The cells are read through the view's own model, so the rows come in the sorted order on
        // view and not in the store's order. Passing 1 for the columns leaves just From, which is
        // enough where a test is about order.
        QAbstractItemModel* model = window().lstMessages->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << model->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Makes the row whose From is `from` the current one, as a click would.
    void choose(const QString& from) {
        // The first row that matches wins, so the callers in a test need different names. The row
        // number is looked up afresh on each call because sorting and arrivals move rows.
        QAbstractItemModel* model = window().lstMessages->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, MessageListModel::From).data().toString() == from) {
                window().lstMessages->setCurrentIndex(model->index(r, 0));
                return;
            }
        // FAIL returns from this helper only. The calling test carries on with whatever row was
        // current before.
        FAIL() << "no row from " << from.toStdString();
    }
    // A file that cannot be opened reads as an empty array, the same as a file with nothing in it.
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<MessagesWindow> window_;
};

// The files are stored oldest first, a minute apart, so the expected list is the reverse of the
// order of writing. The 12.4 and 0.3 second tones must show as 0:12 and 0:00, which rounding down
// and rounding to the nearest second both give.
TEST_F(MessagesWindowTest, RowsShowCallerReceivedAndLengthNewestFirst) {
    QDir().mkpath(messagesDir());
    const QDateTime t0(QDate(2026, 12, 20), QTime(9, 30));
    store(QStringLiteral("20-12-2026 09-30-00,Alice Example,5551234.wav"), 12.4, t0);
    // The caller's name holds a comma of its own. The expected row takes the text between the
    // first and the last comma as the name, "Doe, John", and the text after the last comma as the
    // number, 555.
    store(QStringLiteral("t,Doe, John,555.wav"), 61.0, t0.addSecs(60));
    store(QStringLiteral("t,UNKNOWN,UNKNOWN.wav"), 0.3, t0.addSecs(120));
    // With no comma in the name, the whole of it without .wav is expected under Number and From
    // stays empty. That is why the expected line, once mid(1) has cut its first bar, starts with a
    // single one.
    store(QStringLiteral("no number.wav"), 2.0, t0.addSecs(180));
    const QString bad = messagesDir() + QStringLiteral("/t,Broken,9.wav");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a WAV file");
    }
    // The time is set after the block above has closed the file. Closing writes out the buffered
    // text, which would otherwise put the current time back.
    setTime(bad, t0.addSecs(240));
    // Not messages: a file being written, a set-aside one, the greeting's folder, a folder.
    store(QStringLiteral(".tmp-1234.wav"));
    store(QStringLiteral("t,Set aside,1.wav.bad"));
    QDir().mkpath(messagesDir() + QStringLiteral("/folder.wav"));

    // The default locale formats the expected times too, so the test holds whatever locale it runs
    // under.
    const QLocale locale;
    auto when = [&](int secs) { return locale.toString(t0.addSecs(secs), QLocale::ShortFormat); };
    EXPECT_EQ(rows(), (QStringList{
                          QStringLiteral("Broken|9|%1|not a WAV file").arg(when(240)),
                          QStringLiteral("||no number|%1|0:02").arg(when(180)).mid(1),
                          QStringLiteral("UNKNOWN|UNKNOWN|%1|0:00").arg(when(120)),
                          QStringLiteral("Doe, John|555|%1|1:01").arg(when(60)),
                          QStringLiteral("Alice Example|5551234|%1|0:12").arg(when(0)),
                      }));
    // The unreadable file counts as a message like the other four. The hidden file, the .bad file
    // and the folder add nothing.
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("5"));
}

// The three messages are chosen so that the five orders checked all differ: newest first, From up,
// From down, Length up and Received up. A click that did nothing, or that sorted by the wrong
// column, would therefore show.
TEST_F(MessagesWindowTest, SortsByEachColumn) {
    QDir().mkpath(messagesDir());
    const QDateTime t0(QDate(2026, 12, 20), QTime(9, 30));
    store(QStringLiteral("t,Carol,300.wav"), 5.0, t0);
    store(QStringLiteral("t,Alice,100.wav"), 1.0, t0.addSecs(10));
    store(QStringLiteral("t,Bob,200.wav"), 9.0, t0.addSecs(20));
    QHeaderView* header = window().lstMessages->horizontalHeader();

    EXPECT_EQ(rows(1), (QStringList{"Bob", "Alice", "Carol"})) << "newest first at the start";
    auto clickHeader = [&](int column) {
        // The section's position is measured in the header's viewport, so the click goes to that
        // viewport and not to the header itself. Five pixels in from the left edge lands inside
        // the wanted section.
        const int x = header->sectionViewportPosition(column) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    };
    // Shown before the first click, because the clicks aim at where the header's sections lie.
    window().show();
    clickHeader(MessageListModel::From);
    EXPECT_EQ(rows(1), (QStringList{"Alice", "Bob", "Carol"}));
    // A second click on the same column turns its order round, while the click on Length below
    // starts that column ascending.
    clickHeader(MessageListModel::From);
    EXPECT_EQ(rows(1), (QStringList{"Carol", "Bob", "Alice"}));
    clickHeader(MessageListModel::Length);
    EXPECT_EQ(rows(1), (QStringList{"Alice", "Carol", "Bob"})) << "by length, not by its text";
    window().lstMessages->sortByColumn(MessageListModel::Received, Qt::AscendingOrder);
    EXPECT_EQ(rows(1), (QStringList{"Carol", "Alice", "Bob"}));
}

TEST_F(MessagesWindowTest, FollowsTheFolderLiveWithTheCountPanel) {
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,Old,1.wav"));
    // Builds the window while Old is the only message. What comes later can then appear only if
    // the window follows the folder.
    window();
    ASSERT_EQ(rows(1), QStringList{"Old"});

    // Written under a hidden name and renamed into place, as the machine does.
    const QString hidden = store(QStringLiteral(".partial.wav"), 3.0);
    settle();
    EXPECT_EQ(rows(1), QStringList{"Old"}) << "a file being written is no message yet";
    ASSERT_TRUE(QFile::rename(hidden, messagesDir() + QStringLiteral("/t,Renamed,2.wav")));
    settle();
    EXPECT_EQ(rows(1).size(), 2);
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("2"));

    // Copied in by hand: its length is known once the copy is closed.
    store(QStringLiteral("t,Copied,3.wav"), 4.0);
    settle();
    QStringList all = rows();
    // The files stored here get no explicit times, so their order by time is not relied on. Sorted
    // as text, Copied comes before Old and Renamed, which makes all[0] the row under test.
    all.sort();
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[0].startsWith(QStringLiteral("Copied|3|"))) << all[0].toStdString();
    EXPECT_TRUE(all[0].endsWith(QStringLiteral("|0:04")));
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("3"));

    // One message is deleted and one is set aside by renaming it to .bad. Both must leave the
    // list, which takes the count from 3 to 1.
    ASSERT_TRUE(QFile::remove(messagesDir() + QStringLiteral("/t,Old,1.wav")));
    ASSERT_TRUE(QFile::rename(messagesDir() + QStringLiteral("/t,Renamed,2.wav"),
                              messagesDir() + QStringLiteral("/t,Renamed,2.wav.bad")));
    settle();
    EXPECT_EQ(rows(1), QStringList{"Copied"});
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("1"));
}

// Follows one store through the loss of its folder: the rows go with the folder, a call to
// ShowMessageCount() finds the new folder, and after that changes are followed without such a
// call.
TEST_F(MessagesWindowTest, AFolderThatGoesAndComesBackIsReadAgain) {
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,A,1.wav"));
    MessageStore& s = machine().messageStore();
    ASSERT_TRUE(s.watching());
    ASSERT_TRUE(QDir(messagesDir()).removeRecursively());
    settle();
    EXPECT_EQ(s.count(), 0);
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,B,2.wav"));
    // Asks for the count directly, without settling first, so the new folder has to be read within
    // this call. The file stored after it is left to the watch alone, which shows that the watch
    // is really back.
    machine().ShowMessageCount();
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("1"));
    EXPECT_TRUE(s.watching()) << "watched again once it is back";
    store(QStringLiteral("t,C,3.wav"));
    settle();
    EXPECT_EQ(s.count(), 2);
}

// At start the store lists names only; a file's length and time are read when first shown, so
// a file written again before anything looked at it shows as it is now.
TEST_F(MessagesWindowTest, TheStoreReadsAFileOnlyWhenItIsShown) {
    QDir().mkpath(messagesDir());
    // U+202E is the right-to-left override, which turns round the display of the text after it.
    // The file is looked up below by its raw name, while the caller's name is expected to have
    // gone through InertCallerText.
    const QString a = store(QStringLiteral("t,Doe\u202e,555.wav"));
    store(QStringLiteral("t,B,2.wav"));
    MessageStore s(messagesDir());
    ASSERT_EQ(s.count(), 2);
    // The store has listed the file by now but nothing has asked for its details. Rewriting it
    // from 1 to 3 seconds tells the two cases apart: 3000 ms means it was read on demand, 1000 ms
    // would mean it was read at the listing.
    writeWav(a, tone(3.0));
    // Almost a day ahead, so it cannot be mistaken for the time of either write. It is compared
    // below in milliseconds, so a received time cut to whole seconds would as a rule not match.
    const QDateTime later = QDateTime::currentDateTime().addDays(1).addMSecs(-123);
    setTime(a, later);
    const int row = s.indexOf(QStringLiteral("t,Doe\u202e,555.wav"));
    ASSERT_GE(row, 0);
    const MessageEntry& e = s.at(row);
    EXPECT_EQ(e.lengthMs(), std::optional<qint64>(3000));
    EXPECT_EQ(e.receivedMs(), later.toMSecsSinceEpoch());
    EXPECT_EQ(e.callerName(), InertCallerText(QStringLiteral("Doe\u202e")));
    EXPECT_EQ(e.callerNumber(), QStringLiteral("555"));
}

// The store's one listing takes ordinary files named *.wav in any case, a link as what it points
// to, and nothing hidden, no folder, no dangling link and no set-aside file.
TEST_F(MessagesWindowTest, TheStoreCountsOrdinaryWavFilesOnly) {
    QDir().mkpath(messagesDir());
    const QString dir = messagesDir() + QLatin1Char('/');
    store(QStringLiteral("t,A,1.wav"));
    store(QStringLiteral("t,B,2.WAV"));
    store(QStringLiteral(".t,Hidden,3.wav"));
    store(QStringLiteral("t,Bad,4.wav.bad"));
    QDir().mkpath(dir + QStringLiteral("t,Folder,5.wav"));
    ASSERT_TRUE(
        QFile::link(dir + QStringLiteral("t,A,1.wav"), dir + QStringLiteral("t,Link,6.wav")));
    // The target "gone" is never made, so this link points nowhere, unlike the one above, which
    // leads to a real message and is counted under its own name.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("gone"), dir + QStringLiteral("t,Dead,7.wav")));
    MessageStore s(messagesDir());
    QStringList names;
    for (const MessageEntry& e : s.entries()) names << e.fileName;
    // Sorted because the order of the store's entries is not what is tested here. Seven things
    // were put in the folder and three names must remain.
    names.sort();
    EXPECT_EQ(names, (QStringList{"t,A,1.wav", "t,B,2.WAV", "t,Link,6.wav"}));
}

// Rows are found by name through any mix of removals and arrivals.
TEST_F(MessagesWindowTest, TheStoreFindsEveryRowAfterRemovalsAndArrivals) {
    QDir().mkpath(messagesDir());
    for (const char* n : {"t,A,1.wav", "t,B,2.wav", "t,C,3.wav", "t,D,4.wav", "t,E,5.wav"})
        store(QLatin1String(n));
    MessageStore s(messagesDir());
    // Checks both directions: the name must lead to a row, and that row must hold the same name. A
    // lookup left over from before a removal would give a row that now holds a neighbour, or none,
    // and -1 is the answer for a name that is gone.
    const auto check = [&s](const QStringList& present, const QStringList& gone) {
        EXPECT_EQ(s.count(), present.size());
        for (const QString& n : present) {
            const int row = s.indexOf(n);
            ASSERT_GE(row, 0) << n.toStdString();
            EXPECT_EQ(s.at(row).fileName, n);
        }
        for (const QString& n : gone) EXPECT_EQ(s.indexOf(n), -1) << n.toStdString();
    };
    // This store belongs to the test and the test runs no event loop, so sync() is called by hand
    // after each change. Each removal is thus taken in separately, and the rows after it shift
    // before the next one.
    const auto remove = [this, &s](const char* n) {
        ASSERT_TRUE(QFile::remove(messagesDir() + QLatin1Char('/') + QLatin1String(n)));
        s.sync();
    };
    remove("t,B,2.wav");
    remove("t,D,4.wav");
    check({"t,A,1.wav", "t,C,3.wav", "t,E,5.wav"}, {"t,B,2.wav", "t,D,4.wav"});
    store(QStringLiteral("t,F,6.wav"));
    s.sync();
    remove("t,A,1.wav");
    check({"t,C,3.wav", "t,E,5.wav", "t,F,6.wav"}, {"t,A,1.wav", "t,B,2.wav", "t,D,4.wav"});
    store(QStringLiteral("t,C,3.wav"), 2.0);  // written again: the same row, read anew
    s.sync();
    check({"t,C,3.wav", "t,E,5.wav", "t,F,6.wav"}, {});
    EXPECT_EQ(s.at(s.indexOf(QStringLiteral("t,C,3.wav"))).lengthMs(), std::optional<qint64>(2000));
}

// The program makes the window only when the owner first asks for it; from then on that one
// window answers the count panel and the tray.
TEST_F(MessagesWindowTest, IsMadeOnlyWhenFirstAskedFor) {
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,A,1.wav"));
    SingleInstance instance(home());
    auto* onDemand = new MessagesWindowOnDemand(machine(), instance);
    settle();
    // Still null after settling, so neither building the helper nor the events that follow make a
    // window. The tool tip is checked below at this stage too, as it has to be there before any
    // window is.
    EXPECT_EQ(onDemand->window(), nullptr);
    EXPECT_TRUE(machine().findChildren<MessagesWindow*>().isEmpty());
    EXPECT_EQ(machine().lblNumMsg->toolTip(), QStringLiteral("Double-click to see the messages"));

    QTest::mouseDClick(machine().lblNumMsg, Qt::LeftButton);
    ASSERT_NE(onDemand->window(), nullptr);
    MessagesWindow& w = *onDemand->window();
    EXPECT_TRUE(w.isVisible());
    // The window opens with a message already current, here the only one in the folder.
    EXPECT_EQ(w.currentFile(), messagesDir() + QStringLiteral("/t,A,1.wav"));
    // close() must hide the window and not destroy it: w is used again after it, and the final
    // check still finds one window. Each of the three ways to open it starts from a closed window.
    w.close();
    emit machine().messagesWindowRequested();
    EXPECT_TRUE(w.isVisible());
    w.close();
    QTest::mouseDClick(machine().Label1, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(machine().findChildren<MessagesWindow*>().size(), 1);
}

TEST_F(MessagesWindowTest, ALaterStartWithMessagesOpensIt) {
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Gives this test a runtime folder of its own, so that its socket cannot meet that of a
    // program running for the same user. The variable has to be set before the instance below
    // starts to listen.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        SingleInstance running(home());
        // False means that nobody was there to take the command over, so this instance is now the
        // one that listens. Were it true, the connection below would have no listener here.
        ASSERT_FALSE(running.handOverOrListen({QStringLiteral("show")}));
        // Only ties the window to commands that come in later. The check after it makes sure that
        // this call does not open the window itself.
        window().openOnCommand(running);
        ASSERT_FALSE(window().isVisible());

        // What `kestrin --messages` hands over to the one running on the same folder.
        QLocalSocket later;
        later.connectToServer(running.socketPath());
        later.write("show messages\n");
        QElapsedTimer waited;
        waited.start();
        // Client and server share this thread, so events have to be processed for the text to be
        // sent, received and acted on. The wait ends as soon as the window shows, or after ten
        // seconds, when the check below fails.
        while (!window().isVisible() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(window().isVisible());
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// There is no check in the body because the test is about what happens after it. The window is not
// held in window_, so it ends with its parent, and ending in the wrong order would show as a crash
// while the fixture is taken down.
TEST_F(MessagesWindowTest, GoesWithTheMainWindow) {
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,A,1.wav"));
    (new MessagesWindow(machine()))->open();  // as the program makes it: a child of frmMain
    settle();
    // The fixture ends the main window, which ends its store before this window.
}

TEST_F(MessagesWindowTest, OpensFromTheCountPanelAndTheTrayAndKeepsItsPlace) {
    MessagesWindow& w = window();
    EXPECT_FALSE(w.isVisible());
    QTest::mouseDClick(machine().lblNumMsg, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Messages"));
    w.close();
    EXPECT_FALSE(w.isVisible());
    emit machine().messagesWindowRequested();  // the tray's "Messages…"
    EXPECT_TRUE(w.isVisible());

    w.resize(640, 420);
    w.close();
    // Destroys the first window, so the size seen next has to come from what was stored and not
    // from a window still in memory. The reference w is dead from here on, which is why the last
    // lines go through window().
    window_.reset();
    window().open();
    EXPECT_EQ(window().size(), QSize(640, 420)) << "the size is kept for next time";
}

// Bob is neither the newest nor the oldest, so a window that played the first or last row instead
// of the chosen one would fail. The test then goes through a full playing, a stopped one and a
// message that cannot be read.
TEST_F(MessagesWindowTest, PlaysTheChosenMessageWithItsPositionAndKeepsIt) {
    QDir().mkpath(messagesDir());
    const QDateTime t0(QDate(2026, 12, 20), QTime(9, 30));
    store(QStringLiteral("t,Alice,1.wav"), 1.0, t0);
    const QString bob = store(QStringLiteral("t,Bob,2.wav"), 3.0, t0.addSecs(10));
    store(QStringLiteral("t,Carol,3.wav"), 1.0, t0.addSecs(20));
    MessagesWindow& w = window();
    w.open();
    choose(QStringLiteral("Bob"));
    EXPECT_FALSE(w.cmdStop->isEnabled());

    QTest::keyClick(w.lstMessages, Qt::Key_Return);
    EXPECT_EQ(w.player().file(), bob);
    EXPECT_TRUE(w.cmdStop->isEnabled());
    advance(1000);
    EXPECT_EQ(w.lblPosition->text(), QStringLiteral("0:01 / 0:03"));
    // The bar counts in milliseconds, with the message's 3000 as its maximum. The 150 of leeway
    // allows for sound handed over in blocks.
    EXPECT_NEAR(w.barPosition->value(), 1000, 150);
    EXPECT_EQ(w.barPosition->maximum(), 3000);
    // Makes 3500 ms in all, past the end of the 3000 ms message, so the player has to have stopped
    // on its own.
    advance(2500);
    EXPECT_FALSE(w.player().playing());
    EXPECT_FALSE(w.cmdStop->isEnabled()) << "the end of the message is noticed";
    EXPECT_EQ(w.lblPosition->text(), QString());
    // Three seconds at 8000 samples a second are 24000 samples. The 400 of leeway is a twentieth
    // of a second.
    EXPECT_NEAR(static_cast<double>(audio->defaultOut()->played().size()), 3 * 8000, 400)
        << "the whole message played on the PC";
    EXPECT_EQ(messages().size(), 3) << "playing a chosen message does not delete it";
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("3"));

    // Play again, then Stop halfway: it stops at once.
    w.cmdPlay->click();
    advance(500);
    w.cmdStop->click();
    // The amount played is noted right after Stop and compared after another second. Sound still
    // running on would make it grow.
    const size_t played = audio->defaultOut()->played().size();
    advance(1000);
    EXPECT_EQ(audio->defaultOut()->played().size(), played);
    EXPECT_FALSE(w.cmdStop->isEnabled());
    EXPECT_EQ(messages().size(), 3);

    // A message that cannot be read says so and plays nothing.
    const QString bad = messagesDir() + QStringLiteral("/t,Broken,9.wav");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF junk");
    }
    // The broken file was written behind the window's back, so its row has to arrive before it can
    // be chosen.
    settle();
    choose(QStringLiteral("Broken"));
    w.cmdPlay->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The message cannot be played: ")));
    EXPECT_FALSE(w.player().playing());
    EXPECT_TRUE(QFileInfo::exists(bad)) << "kept for the owner to delete or save";
}

TEST_F(MessagesWindowTest, DeleteMovesTheChosenMessagesToTheTrash) {
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,Alice,1.wav"));
    store(QStringLiteral("t,Bob,2.wav"), 3.0);
    const QString carol = store(QStringLiteral("t,Carol,3.wav"));
    MessagesWindow& w = window();
    w.open();
    choose(QStringLiteral("Bob"));
    w.cmdPlay->click();
    // Only 200 ms into a message of 3 seconds, so it is surely still playing when Delete is
    // pressed.
    advance(200);
    w.cmdDelete->click();
    EXPECT_FALSE(w.player().playing()) << "the message playing stops when it is deleted";
    EXPECT_EQ(messages(), (QStringList{"t,Alice,1.wav", "t,Carol,3.wav"}));
    EXPECT_EQ(trashed(), QStringList{"t,Bob,2.wav"});
    // The desktop trash keeps the file itself in one folder and, in "info", a .trashinfo file of
    // the same name that records where it came from. Without it a file manager could not restore
    // the message.
    EXPECT_TRUE(QFileInfo::exists(userHome_.path() +
                                  QStringLiteral("/.local/share/Trash/info/t,Bob,2.wav.trashinfo")))
        << "the trash knows where to put it back";
    EXPECT_EQ(rows(1).size(), 2);
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("2"));

    // The Delete key deletes what is selected, here both remaining rows.
    w.lstMessages->selectAll();
    QTest::keyClick(w.lstMessages, Qt::Key_Delete);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(trashed().size(), 3);
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("0"));
    EXPECT_FALSE(w.cmdDelete->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(carol));
    // Deleting went through without any message box, for one message as for several.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MessagesWindowTest, WithoutATrashADeletedMessageIsRemoved) {
    QDir().mkpath(messagesDir());
    const QString alice = store(QStringLiteral("t,Alice,1.wav"));
    // A data folder that cannot be made: no trash can be used.
    const QString blocker = userHome_.path() + QStringLiteral("/not-a-folder");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The desktop's trash lives under the data folder. With a plain file standing where the parent
    // folder should be, that folder cannot be made, so deleting has to fall back to removing the
    // file for good.
    qputenv("XDG_DATA_HOME", (blocker + QStringLiteral("/share")).toUtf8());
    EXPECT_EQ(DeleteMessage(alice), Deleted::Removed);
    EXPECT_FALSE(QFileInfo::exists(alice));
    EXPECT_EQ(DeleteMessage(alice), Deleted::Failed) << "nothing left to delete";
}

TEST_F(MessagesWindowTest, FirstOpensBesideTheMainWindowAndWhollyOnItsScreen) {
    frmMain& m = machine();
    m.show();
    QApplication::processEvents();
    const QRect area = m.screen()->availableGeometry();
    const QSize main = m.frameGeometry().size();
    // QRect's right() and bottom() name the last pixel inside, so 1 is added to get the edge. On
    // an area 1920 wide starting at 0, right() is 1919, and a main window 800 wide goes to 1919 +
    // 1 - 800 = 1120.
    const QPoint corners[] = {area.topLeft(),
                              {area.right() + 1 - main.width(), area.top()},
                              {area.right() + 1 - main.width(), area.bottom() + 1 - main.height()}};
    for (const QPoint& corner : corners) {
        SCOPED_TRACE(::testing::Message() << corner.x() << "," << corner.y());
        // The window closed at the end of the previous pass may have kept its place. Overwriting
        // that before the next window is built makes each corner a first opening.
        SaveWindowState(QStringLiteral("Messages Window"), QStringLiteral("Geometry"), QString());
        window_.reset();
        m.move(corner);
        QApplication::processEvents();
        window().open();
        QApplication::processEvents();
        const QRect placed = window().frameGeometry();
        EXPECT_TRUE(area.contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        // The tops line up unless that would push the window below the area, in which case it sits
        // on the bottom edge. With a last pixel row of 1079 and a height of 420 the lowest top is
        // 660: a main window at 0 gives 0, one at 780 gives 660.
        EXPECT_EQ(placed.top(),
                  std::min(m.frameGeometry().top(), area.bottom() + 1 - placed.height()));
        window().close();
    }
}

TEST_F(MessagesWindowTest, SaveAsStartsInTheMusicOrDocumentsFolderThenTheLastOneUsed) {
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,Alice,1.wav"));
    MessagesWindow& w = window();
    choose(QStringLiteral("Alice"));
    QString suggested;
    QString answer;
    // Takes the place of the file dialog: it notes the path the window suggests and returns the
    // owner's answer. While answer is still empty it acts as Cancel, so the first clicks below
    // only reveal the suggestion and save nothing.
    w.askSavePath = [&](const QString& s) {
        suggested = s;
        return answer;
    };
    // Reads suggested at the moment it is called, so it has to come after the click whose
    // suggestion is meant.
    auto folderOf = [&] { return QFileInfo(suggested).absolutePath(); };
    const QString home = QDir::homePath();
    w.cmdSaveAs->click();
    EXPECT_EQ(folderOf(), home) << "neither folder exists";
    // The folders are made one at a time to show the order of choice: home when there is neither,
    // Documents when it stands alone, and Music ahead of Documents once both exist.
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Documents")));
    w.cmdSaveAs->click();
    EXPECT_EQ(folderOf(), home + QStringLiteral("/Documents"));
    ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("Music")));
    w.cmdSaveAs->click();
    EXPECT_EQ(folderOf(), home + QStringLiteral("/Music"));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/t,Alice,1.wav")));

    QTemporaryDir chosen;
    answer = chosen.filePath(QStringLiteral("kept.wav"));
    w.cmdSaveAs->click();
    // The save before this one was real and so set the folder. This one is cancelled again and
    // only shows that the folder used last now comes before Music.
    answer.clear();
    w.cmdSaveAs->click();
    EXPECT_EQ(folderOf(), QFileInfo(chosen.path()).absoluteFilePath()) << "the folder used last";
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MessagesWindowTest, SaveAsCopiesTheMessageWholeAndKeepsIt) {
    QDir().mkpath(messagesDir());
    const QString alice = store(QStringLiteral("t,Alice,1.wav"));
    MessagesWindow& w = window();
    choose(QStringLiteral("Alice"));
    QTemporaryDir target;
    QString suggested;
    QString answer = target.filePath(QStringLiteral("kept.wav"));
    w.askSavePath = [&](const QString& s) {
        suggested = s;
        return answer;
    };
    w.cmdSaveAs->click();
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/t,Alice,1.wav")));
    // Compares the files byte for byte. The original must still be there afterwards, as saving
    // copies and does not move.
    EXPECT_EQ(contents(answer), contents(alice));
    EXPECT_TRUE(QFileInfo::exists(alice));

    // Over an existing file (the dialog asked already), and Cancel.
    {
        QFile f(answer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // The three bytes already there have to be replaced as a whole, without a message box, since
    // overwriting is settled in the dialog that askSavePath replaces here.
    w.cmdSaveAs->click();
    EXPECT_EQ(contents(answer), contents(alice));
    answer.clear();
    w.cmdSaveAs->click();
    EXPECT_TRUE(boxes.isEmpty());

    // A folder that cannot be written: said so, nothing half-written.
    answer = target.filePath(QStringLiteral("missing/kept.wav"));
    // The folder "missing" does not exist. The save must fail with one message and must not make
    // the folder to get its way.
    w.cmdSaveAs->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("The message could not be saved as ")));
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("missing"))));
}

TEST_F(MessagesWindowTest, ReadsAsANamedWindowWithANamedListAndPositionBar) {
    QDir().mkpath(messagesDir());
    const QString bad = messagesDir() + QStringLiteral("/t,Broken,9.wav");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a WAV file");
    }
    MessagesWindow& w = window();
    w.open();
    QApplication::processEvents();
    // Gives the name a screen reader would be told. An object without an accessible interface
    // yields a readable text, so the comparison fails with a clear message and not with a null
    // pointer.
    auto spoken = [](QObject* o) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
        return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
    };
    // This local name hides the fixture's window() for the rest of the test, so the lines below
    // use w. rows() is not affected, as it calls the member itself.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(spoken(&w), QStringLiteral("Messages"));
    EXPECT_EQ(spoken(w.lstMessages), QStringLiteral("Messages waiting"));
    EXPECT_EQ(spoken(w.barPosition), QStringLiteral("Playing position"));

    // The Length column holds its widest text whole, not elided.
    QAbstractItemView* list = w.lstMessages;
    const int column = w.lstMessages->horizontalHeader()->sectionSize(MessageListModel::Length);
    // The broken file is the only row, so its Length cell holds the text that the column's width
    // is about. Sections count from 0, which makes 3 the fourth column.
    ASSERT_EQ(rows().value(0).section(QLatin1Char('|'), 3), QStringLiteral("not a WAV file"));
    EXPECT_GE(column, list->sizeHintForColumn(MessageListModel::Length));
    // Strictly wider than the bare text, as a cell needs some margin around it. A column of just
    // the text's width would show it cut off.
    EXPECT_GT(column,
              w.lstMessages->fontMetrics().horizontalAdvance(MessageListModel::notAWaveText()));
}

// The settings store and the window state file, as the program reads them.
QString settingsFile() {
    return platform::desktop::settingsFolder(QStringLiteral("Kestrin")) +
           QStringLiteral("/Kestrin.ini");
}
// Spelled out here and not taken from windowStatePath(), so the test below can hold that function
// to this path.
QString stateFile() {
    return QDir::homePath() + QStringLiteral("/.local/state/Kestrin/window-state.ini");
}

TEST_F(MessagesWindowTest, ThePlacesAreKeptAsStateBesideTheLogNotInTheSettings) {
    // Puts a real value in Kestrin.ini first. The check on its groups then shows that Settings is
    // still there and that nothing was added beside it.
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("90"));
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,Alice,1.wav"));
    MessagesWindow& w = window();
    w.open();
    QApplication::processEvents();
    // The window is opened and closed for its geometry, and a message is saved below for its
    // folder, so both kinds of place have been written by the time the files are read.
    w.close();
    choose(QStringLiteral("Alice"));
    QTemporaryDir chosen;
    w.askSavePath = [&](const QString&) { return chosen.filePath(QStringLiteral("kept.wav")); };
    w.cmdSaveAs->click();
    ASSERT_TRUE(boxes.isEmpty());

    QSettings settings(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.childGroups(), QStringList{QStringLiteral("Settings")});
    EXPECT_EQ(setting(QStringLiteral("MaxMessage")), QStringLiteral("90"));
    ASSERT_EQ(windowStatePath(), stateFile());
    QSettings state(stateFile(), QSettings::IniFormat);
    EXPECT_FALSE(state.value(QStringLiteral("Messages Window/Geometry")).toString().isEmpty());
    EXPECT_EQ(state.value(QStringLiteral("Messages Window/SaveFolder")).toString(),
              QFileInfo(chosen.path()).absoluteFilePath());
    // In Qt's permission bits 0x0070 stands for the group and 0x0007 for everyone else. Both must
    // be empty, while the owner's own bits are not looked at.
    EXPECT_EQ(QFileInfo(stateFile()).permissions() & 0x0077, 0) << "the owner's only";
}

TEST_F(MessagesWindowTest, PlacesAnEarlierVersionKeptInTheSettingsMoveOutOnce) {
    // A settings file with both groups in it. The %20 is how QSettings writes the space in a
    // group's name in an ini file, so the group reads back as "Messages Window".
    const QByteArray old =
        "[Settings]\nMaxMessage=90\nNumRings=4\nTollSaver=2\nSecret=abc\nCard=Line 1\n\n"
        "[Messages%20Window]\nGeometry=AAAA\nSaveFolder=/music/kept\n";
    // Truncates and writes the whole file again, so both attempts below start from the same
    // contents whatever the one before did to it.
    auto writeOld = [&] {
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
    };
    auto groups = [&] { return QSettings(settingsFile(), QSettings::IniFormat).childGroups(); };
    auto stated = [&](const char* key) {
        return GetWindowState(QStringLiteral("Messages Window"), QLatin1String(key));
    };

    // The state file cannot be made (its folder is under a file): the settings keep the places.
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const QString blocker = QDir::homePath() + QStringLiteral("/not-a-folder");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The state folder would have to be made under a plain file, so nothing can be saved there.
    // The move must then leave the group where it is, or the places would be lost.
    qputenv("XDG_STATE_HOME", blocker.toUtf8());
    writeOld();
    moveWindowStateOutOfSettings();
    EXPECT_TRUE(groups().contains(QStringLiteral("Messages Window")));
    qputenv("XDG_STATE_HOME", savedState);

    // A place the state file already has stays; the rest moves, and the group leaves Kestrin.ini.
    SaveWindowState(QStringLiteral("Messages Window"), QStringLiteral("Geometry"),
                    QStringLiteral("BBBB"));
    writeOld();
    moveWindowStateOutOfSettings();
    EXPECT_EQ(groups(), QStringList{QStringLiteral("Settings")});
    // Taking the group out rewrites Kestrin.ini, so the loop checks that the settings themselves
    // came through it. Card is compared in full because its value holds a space.
    for (const Setting& s : settings::all) EXPECT_FALSE(settings::stored(s).isEmpty()) << s.key;
    EXPECT_EQ(settings::stored(settings::Card), QStringLiteral("Line 1"));
    // The state file had BBBB before the move and the settings held AAAA: the newer place wins.
    // SaveFolder was in the settings only and is therefore carried over.
    EXPECT_EQ(stated("Geometry"), QStringLiteral("BBBB"));
    EXPECT_EQ(stated("SaveFolder"), QStringLiteral("/music/kept"));

    // Once moved, a later start changes nothing.
    moveWindowStateOutOfSettings();
    EXPECT_EQ(stated("SaveFolder"), QStringLiteral("/music/kept"));
    EXPECT_EQ(groups(), QStringList{QStringLiteral("Settings")});
}

TEST_F(MessagesWindowTest, ARowDragsOutAsItsFile) {
    QDir().mkpath(messagesDir());
    const QString alice = store(QStringLiteral("t,Alice,1.wav"));
    MessagesWindow& w = window();
    QAbstractItemModel* model = w.lstMessages->model();
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsDragEnabled);
    // mimeData() hands its result over to the caller, so the pointer is owned here. Two cells of
    // one row are passed on purpose: a dragged row covers several cells and must still give its
    // file once.
    std::unique_ptr<QMimeData> mime(
        model->mimeData({model->index(0, 0), model->index(0, MessageListModel::Length)}));
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(alice)});
    // Both are needed for a drag: the model's flag on the item, checked above, and the view's own
    // switch.
    EXPECT_TRUE(w.lstMessages->dragEnabled());
}

// A message that comes to a list of thousands leaves the scroll bar's handle as it was: the
// list is painted again, the bar not. In a short list the handle changes, and the bar is painted.
TEST_F(MessagesWindowTest, TheScrollBarIsPaintedAgainOnlyWhenItsHandleChanges) {
    struct Case {
        int rows;
        bool painted;
    };
    // With, say, 10 rows in view and 300 pixels for the handle to run in, going from 40 to 41 rows
    // shrinks the handle from 75 to about 73 pixels. Going from 3000 to 3001 changes it by far
    // less than one pixel.
    for (const Case c : {Case{40, true}, Case{3000, false}}) {
        SCOPED_TRACE(c.rows);
        window_.reset();
        QDir(messagesDir()).removeRecursively();
        QDir().mkpath(messagesDir());
        for (int i = 0; i < c.rows; ++i) {
            // Empty files will do, as only the number of rows matters here, and they are quick to
            // make by the thousand.
            QFile f(messagesDir() + QStringLiteral("/t,Caller %1,%1.wav").arg(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        machine().messageStore().sync();
        MessagesWindow& w = window();
        w.open();
        QWidget* bar = w.lstMessages->verticalScrollBar();
        QWidget* rows = w.lstMessages->viewport();
        int barPaints = 0;
        int rowPaints = 0;
        struct Counter : QObject {
            std::map<QObject*, int*> counts;
            bool eventFilter(QObject* o, QEvent* e) override {
                // Installed on the bar and the viewport alone, the two objects in counts, since
                // at() throws for any other that is painted. Returning false lets the event
                // through, so the widgets still paint.
                if (e->type() == QEvent::Paint) ++*counts.at(o);
                return false;
            }
        } counter;
        counter.counts = {{bar, &barPaints}, {rows, &rowPaints}};
        bar->installEventFilter(&counter);
        rows->installEventFilter(&counter);
        // The first showing paints both widgets. Waiting for that and then setting the counts to
        // zero leaves only what the newcomer causes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return barPaints > 0 && rowPaints > 0; }, 10000));
        barPaints = rowPaints = 0;

        store(QStringLiteral("t,Newcomer,1.wav"));
        machine().messageStore().sync();
        // Both are painted in the one pass that paints the window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowPaints > 0; }, 10000));
        EXPECT_EQ(barPaints > 0, c.painted);
        bar->removeEventFilter(&counter);
        rows->removeEventFilter(&counter);
    }
}

// What a list of many messages paints as one comes or goes, and what it then shows.
class MovingRowsTest : public MessagesWindowTest {
  protected:
    // The paint events' regions, widget by widget.
    struct Painted : QObject {
        std::map<QObject*, QRegion> regions;
        bool eventFilter(QObject* o, QEvent* e) override {
            // Adds up the regions of a widget over several paint events, so a test has to clear
            // them before the change it wants to measure.
            if (e->type() == QEvent::Paint) regions[o] += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    };

    // A window open on 200 messages, Caller 199 the newest at the top and Caller 196 chosen.
    MessagesWindow& openOnMany() {
        QDir().mkpath(messagesDir());
        // Starting a day back puts all 200 messages before now, so a newcomer written during the
        // test sorts to the top. At one second apart, row r holds Caller 199 - r, which puts the
        // chosen Caller 196 in row 3.
        const QDateTime t0 = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < 200; ++i)
            store(QStringLiteral("t,Caller %1,%1.wav").arg(i), 0.01, t0.addSecs(i));
        machine().messageStore().sync();
        MessagesWindow& w = window();
        w.open();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        choose(QStringLiteral("Caller 196"));
        return w;
    }
    QTableView& list() { return *window().lstMessages; }
    // A new message as the machine leaves one: written under a hidden name, then renamed.
    void arrive(const QString& name) {
        const QString hidden = store(QStringLiteral(".arriving.wav"), 0.01);
        ASSERT_TRUE(QFile::rename(hidden, messagesDir() + QLatin1Char('/') + name));
    }
    QString fileAt(int row) {
        return list().model()->index(row, 0).data(MessageListModel::PathRole).toString();
    }
    // Collects the paths before anything is deleted. Asking row by row between deletions could
    // name the wrong files once the rows have shifted.
    QStringList filesAt(int row, int count) {
        QStringList files;
        for (int r = row; r < row + count; ++r) files << fileAt(r);
        return files;
    }
    // The message in the first visible row.
    QString topMessage() {
        // A point one pixel inside the viewport, so it hits whichever row is at the top, however
        // far the list is scrolled.
        return list().indexAt(QPoint(1, 1)).data(MessageListModel::PathRole).toString();
    }

    // Lets the window take in a change of the folder and paint what it has to: the list has
    // laid itself out once the scroll bar's range has changed, and all that is left to paint
    // then is painted in the same pass as a widget marked afterwards.
    void settle(Painted& painted) {
        // Hides the fixture's settle() in this class. It suits only changes in the number of rows,
        // as a scroll range that stays the same would run into the ten second limit. The caller
        // must have installed painted on barPosition and cleared its regions, or the second wait
        // would never end or end too soon.
        QScrollBar* bar = list().verticalScrollBar();
        const int range = bar->maximum();
        machine().messageStore().sync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() != range; }, 10000));
        QWidget* mark = window().barPosition;
        mark->update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !painted.regions[mark].isEmpty(); }, 10000));
    }
};

// A message coming or going moves the rows below it on the screen and paints only the row it
// uncovers; above the visible rows it leaves the visible messages where they are and paints
// nothing.
TEST_F(MovingRowsTest, AMessageComingOrGoingPaintsOnlyTheRowItUncovers) {
    enum Paints { TopRow, BottomRow, Nothing };
    struct Case {
        const char* what;
        int topRow;  // the row scrolled to the top first
        int goes;    // the row of the message that goes, -1: a new one comes
        Paints paints;
    };
    // At the top, a newcomer pushes the rows down and uncovers row 0, while a removal in view
    // pulls the rows below it up and uncovers the bottom. With row 100 on top, a change above it
    // only shifts the scroll position by a row.
    const Case cases[] = {
        {"a new one comes, the list at its top", 0, -1, TopRow},
        {"the newest goes, the list at its top", 0, 0, BottomRow},
        {"one below the chosen one goes", 0, 5, BottomRow},
        {"a new one comes, the list scrolled down", 100, -1, Nothing},
        {"one above the visible rows goes", 100, 0, Nothing},
        {"one of the visible rows goes, the list scrolled down", 100, 102, BottomRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_.reset();
        QDir(messagesDir()).removeRecursively();
        MessagesWindow& w = openOnMany();
        list().scrollTo(list().model()->index(c.topRow, 0), QAbstractItemView::PositionAtTop);
        Painted painted;
        QWidget* rows = list().viewport();
        rows->installEventFilter(&painted);
        // settle() waits for this widget to be painted and looks for it in painted, so it needs
        // the filter as well as the rows do.
        w.barPosition->installEventFilter(&painted);
        // Whatever the scrolling left to paint is painted first.
        w.barPosition->update();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !painted.regions[w.barPosition].isEmpty(); }, 10000));
        painted.regions.clear();
        const QString top = topMessage();

        if (c.goes < 0)
            arrive(QStringLiteral("t,Newcomer,1.wav"));
        else
            ASSERT_TRUE(QFile::remove(fileAt(c.goes)));
        settle(painted);

        // The bounding rectangle also catches stray paints: a second small area elsewhere would
        // stretch it beyond the one row expected.
        const QRect region = painted.regions[rows].boundingRect();
        const int h = list().rowHeight(0);
        switch (c.paints) {
            case TopRow:
                EXPECT_EQ(region, QRect(0, 0, rows->width(), h));
                break;
            case BottomRow:
                // The uncovered strip is one row high and ends at the viewport's lower edge,
                // whether or not the rows fit evenly. With a viewport of 300 pixels and rows of 24
                // it starts at 276.
                EXPECT_EQ(region, QRect(0, rows->height() - h, rows->width(), h));
                break;
            case Nothing:
                EXPECT_TRUE(region.isEmpty()) << region.y() << "+" << region.height();
                break;
        }
        // With the list at its top, the first visible message may itself be new or gone. It is
        // only when scrolled down that the same message must stay there.
        if (c.topRow > 0) {
            EXPECT_EQ(topMessage().toStdString(), top.toStdString());
        }
        // None of the removals takes Caller 196 itself, so the choice must stay with that message
        // although its row number changes.
        EXPECT_EQ(list().currentIndex().data().toString(), QStringLiteral("Caller 196"));
        rows->removeEventFilter(&painted);
        w.barPosition->removeEventFilter(&painted);
    }
}

// Rows moved on the screen show exactly what painting the whole list anew shows, the chosen
// row's highlight with them, change after change, and the scroll bar the range a full layout
// gives it.
TEST_F(MovingRowsTest, RowsMovedOnTheScreenShowWhatAFullPaintShows) {
    MessagesWindow& w = openOnMany();
    QWidget* rows = list().viewport();
    Painted painted;
    window().barPosition->installEventFilter(&painted);
    // The steps work on one list in turn, so rows count in what the steps before left. Caller 196
    // starts in row 3, moves to 4 with the first newcomer and back to 3 when that goes. Row 4 is
    // then the one just below it, and row 1 in the fourth step lies above it.
    const struct Step {
        const char* what;
        int topRow;
        int goes;      // the first row of the messages that go, -1: a new one comes
        int many = 1;  // how many go at once
    } steps[] = {
        {"a new one comes at the top", 0, -1},
        {"the newest goes", 0, 0},
        {"one below the chosen one goes", 0, 4},
        {"one above the chosen one goes", 0, 1},
        {"a new one comes, scrolled down", 100, -1},
        {"one above the visible rows goes", 100, 3},
        {"one of the visible rows goes", 100, 104},
        {"more than a screenful goes at once", 100, 101, 20},
    };
    int newcomers = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        list().scrollTo(list().model()->index(s.topRow, 0), QAbstractItemView::PositionAtTop);
        if (s.goes < 0)
            arrive(QStringLiteral("t,Newcomer %1,1.wav").arg(++newcomers));
        else
            for (const QString& file : filesAt(s.goes, s.many)) ASSERT_TRUE(QFile::remove(file));
        // The progress bar's paint from the previous step would satisfy the wait in settle() at
        // once, so it is cleared first.
        painted.regions.clear();
        settle(painted);
        // grabWindow counts from the window's corner, so the viewport's corner is translated into
        // the window's coordinates.
        const QPoint at = rows->mapTo(&w, QPoint(0, 0));
        const QImage shown =
            w.screen()
                ->grabWindow(w.winId(), at.x(), at.y(), rows->width(), rows->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        // The first picture is what is on the screen, moved rows included. grab() has the widget
        // paint itself anew into a picture of its own. Both are brought to the same pixel format
        // so that their colours can be compared.
        const QImage full = rows->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), full.size());
        // The same but for the rounding of anti-aliased edges (the chosen cell's rounded focus
        // frame), which differs by a shade with the height at which a row was painted.
        int off = 0;
        QRect where;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = full.pixel(x, y);
                // The largest difference among red, green and blue decides. A channel at 200
                // against 202 still passes, 200 against 203 counts as off.
                if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))}) > 2) {
                    ++off;
                    where |= QRect(x, y, 1, 1);
                }
            }
        EXPECT_EQ(off, 0) << "pixels off in " << where.x() << "," << where.y() << " "
                          << where.width() << "x" << where.height();
        // And the scroll bar spans what a full layout of the list would make it span.
        QScrollBar* bar = list().verticalScrollBar();
        // Read before doItemsLayout(), which works both out afresh. Read after it, they would be
        // compared with themselves.
        const int range = bar->maximum(), value = bar->value();
        list().doItemsLayout();
        EXPECT_EQ(range, bar->maximum());
        EXPECT_EQ(value, bar->value());
    }
}

// Unlike playing a chosen message in the Messages window, which keeps it, playing from the main
// window goes through the messages and deletes each one.
TEST_F(MessagesWindowTest, TheMainWindowsPlaybackPutsEachPlayedMessageInTheTrash) {
    QDir().mkpath(messagesDir());
    store(QStringLiteral("t,Alice,1.wav"), 0.5);
    store(QStringLiteral("t,Bob,2.wav"), 0.5);
    frmMain& m = machine();
    m.cmdPlay->click();
    // Gives up after 100 rounds of 50 ms, five seconds for one second of sound, so a playback that
    // never ends fails the checks below and does not hang the test.
    for (int i = 0; i < 100 && m.blnPlaying; ++i) advance(50);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(trashed(), (QStringList{"t,Alice,1.wav", "t,Bob,2.wav"}));
    EXPECT_EQ(m.lblNumMsg->text(), QStringLiteral("0"));
}

}  // namespace
}  // namespace kestrin::test
