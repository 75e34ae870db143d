// The Messages window: the list of waiting messages with who called, when and for how long,
// following the folder live; opened from the count panel and the tray.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include "app/MessageListModel.h"
#include "app/MessagesWindow.h"
#include "messages/MessageInfo.h"
#include "messages/MessageStore.h"
#include "support/MachineFixture.h"

// Readable lists in failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kestrin::test {
namespace {

class MessagesWindowTest : public MachineFixture {
  protected:
    QString store(const QString& name, double seconds = 1.0, const QDateTime& when = QDateTime()) {
        const QString path = messagesDir() + QLatin1Char('/') + name;
        writeWav(path, tone(seconds));
        if (when.isValid()) setTime(path, when);
        return path;
    }
    static void setTime(const QString& path, const QDateTime& when) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    MessagesWindow& window() {
        if (!window_) {
            QDir().mkpath(messagesDir());
            window_ = std::make_unique<MessagesWindow>(machine());
        }
        return *window_;
    }
    // The list as shown: one line of From|Number|Received|Length per row, top to bottom.
    QStringList rows(int columns = MessageListModel::ColumnCount) {
        QAbstractItemModel* model = window().lstMessages->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) cells << model->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    std::unique_ptr<MessagesWindow> window_;
};

TEST(MessageInfo, ReadsANameAsTheMainWindowShowsIt) {
    struct Case {
        const char* file;
        const char* time;  // nullptr: that label is left as it was
        const char* name;
        const char* number;
    } cases[] = {
        {"12-24-99 3-04-05 PM,Smith,555.wav", "12-24-99 3-04-05 PM", "Smith", "555"},
        {"t,Smith, John,555.wav", "t", "Smith", " John,555"},
        {"t,n.wav", "t", nullptr, "n"},
        {"hello.wav", nullptr, nullptr, "hello"},
        {",,.wav", "", "", ""},
        {"t,n,ab", "t", "n", nullptr},
    };
    auto same = [](const std::optional<QString>& got, const char* want) {
        return want ? got == QString::fromUtf8(want) : !got.has_value();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const MessageInfoParts p = readMessageInfo(QString::fromUtf8(c.file));
        EXPECT_TRUE(same(p.time, c.time));
        EXPECT_TRUE(same(p.name, c.name));
        EXPECT_TRUE(same(p.number, c.number));
    }
}

TEST_F(MessagesWindowTest, RowsShowCallerReceivedAndLengthNewestFirst) {
    QDir().mkpath(messagesDir());
    const QDateTime t0(QDate(2026, 12, 20), QTime(9, 30));
    store(QStringLiteral("20-12-2026 09-30-00,Alice Example,5551234.wav"), 12.4, t0);
    store(QStringLiteral("t,Doe, John,555.wav"), 61.0, t0.addSecs(60));
    store(QStringLiteral("t,UNKNOWN,UNKNOWN.wav"), 0.3, t0.addSecs(120));
    store(QStringLiteral("no number.wav"), 2.0, t0.addSecs(180));
    const QString bad = messagesDir() + QStringLiteral("/t,Broken,9.wav");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a WAV file");
    }
    setTime(bad, t0.addSecs(240));
    // Not messages: a file being written, a set-aside one, the greeting's folder, a folder.
    store(QStringLiteral(".tmp-1234.wav"));
    store(QStringLiteral("t,Set aside,1.wav.bad"));
    QDir().mkpath(messagesDir() + QStringLiteral("/folder.wav"));

    const QLocale locale;
    auto when = [&](int secs) { return locale.toString(t0.addSecs(secs), QLocale::ShortFormat); };
    EXPECT_EQ(rows(), (QStringList{
                          QStringLiteral("Broken|9|%1|not a WAV file").arg(when(240)),
                          QStringLiteral("||no number|%1|0:02").arg(when(180)).mid(1),
                          QStringLiteral("UNKNOWN|UNKNOWN|%1|0:00").arg(when(120)),
                          QStringLiteral("Doe| John,555|%1|1:01").arg(when(60)),
                          QStringLiteral("Alice Example|5551234|%1|0:12").arg(when(0)),
                      }));
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("5"));
}

TEST_F(MessagesWindowTest, SortsByEachColumn) {
    QDir().mkpath(messagesDir());
    const QDateTime t0(QDate(2026, 12, 20), QTime(9, 30));
    store(QStringLiteral("t,Carol,300.wav"), 5.0, t0);
    store(QStringLiteral("t,Alice,100.wav"), 1.0, t0.addSecs(10));
    store(QStringLiteral("t,Bob,200.wav"), 9.0, t0.addSecs(20));
    QHeaderView* header = window().lstMessages->header();

    EXPECT_EQ(rows(1), (QStringList{"Bob", "Alice", "Carol"})) << "newest first at the start";
    auto clickHeader = [&](int column) {
        const int x = header->sectionViewportPosition(column) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    };
    window().show();
    clickHeader(MessageListModel::From);
    EXPECT_EQ(rows(1), (QStringList{"Alice", "Bob", "Carol"}));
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
    all.sort();
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[0].startsWith(QStringLiteral("Copied|3|"))) << all[0].toStdString();
    EXPECT_TRUE(all[0].endsWith(QStringLiteral("|0:04")));
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("3"));

    ASSERT_TRUE(QFile::remove(messagesDir() + QStringLiteral("/t,Old,1.wav")));
    ASSERT_TRUE(QFile::rename(messagesDir() + QStringLiteral("/t,Renamed,2.wav"),
                              messagesDir() + QStringLiteral("/t,Renamed,2.wav.bad")));
    settle();
    EXPECT_EQ(rows(1), QStringList{"Copied"});
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("1"));
}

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
    machine().ShowMessageCount();
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("1"));
    EXPECT_TRUE(s.watching()) << "watched again once it is back";
    store(QStringLiteral("t,C,3.wav"));
    settle();
    EXPECT_EQ(s.count(), 2);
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
    window_.reset();
    window().open();
    EXPECT_EQ(window().size(), QSize(640, 420)) << "the size is kept for next time";
}

}  // namespace
}  // namespace kestrin::test
