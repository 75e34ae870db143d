// The call history's database and its thread: migrations from every earlier layout, files that
// cannot be used, a writer killed mid-write, retention, and the round trip through the store.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <csignal>

#include "history/HistoryDatabase.h"
#include "history/HistorySchema.h"
#include "history/HistoryStore.h"

namespace kestrin::history {
namespace {

// The lines logged under kestrin.history while it lives.
class HistoryLog {
  public:
    // qInstallMessageHandler takes a plain function pointer, so the lambda can capture nothing and
    // reaches the object through the static pointer. Until the destructor runs, messages of every
    // category stop here: those of other categories are dropped, not handed on to the previous
    // handler.
    HistoryLog() {
        current = this;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& c, const QString& text) {
                if (current && QLatin1String(c.category) == QLatin1String("kestrin.history"))
                    current->lines << text;
            });
    }
    // The previous handler goes back in before the pointer is cleared. Objects of this class must
    // not overlap, as they would share one pointer.
    ~HistoryLog() {
        qInstallMessageHandler(previous_);
        current = nullptr;
    }
    QStringList lines;

  private:
    static inline HistoryLog* current = nullptr;
    QtMessageHandler previous_;
};

// The id is left at its default. addCall writes the new row's id into the record it is given,
// which is why the tests keep the result in a named variable before storing it.
CallRecord call(qint64 startedMs, const QString& number, Outcome outcome = Outcome::NoMessage) {
    CallRecord c;
    c.startedMs = startedMs;
    c.number = number;
    c.outcome = outcome;
    return c;
}

// A file that cannot be opened reads as empty, so a comparison of two results does not tell a
// missing file from an empty one.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT ends this function alone; the calling test runs on after a failure. The bytes are
// flushed when f goes out of scope, so they are on disk by the time the caller opens the file.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(HistoryDatabase, EveryEarlierVersionIsBroughtUpToDateKeepingItsCalls) {
    // Starts at 0, a file with no layout yet, and stops one short of the current version, so a
    // version added to the schema is covered without a change here.
    for (int from = 0; from < schema::current; ++from) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("history.sqlite"));
        {
            // The file as that version of the program left it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            // The second argument is the version to stop at, which leaves the file in that older
            // layout.
            ASSERT_TRUE(schema::migrate(db, from));
            ASSERT_EQ(schema::version(db), from);
            // The calls table is there from version 1 and the blocked table from version 2, so
            // rows go in only where the layout has a place for them.
            if (from >= 1) {
                ASSERT_TRUE(QSqlQuery(db).exec(
                    "INSERT INTO calls (started_ms, number, outcome) VALUES (5, '0123', 'busy')"));
            }
            if (from >= 2) {
                ASSERT_TRUE(QSqlQuery(db).exec(
                    "INSERT INTO blocked (pattern, added_ms) VALUES ('0900*', 5)"));
            }
            db.close();
        }
        // A connection can be removed only when no QSqlDatabase or QSqlQuery refers to it any
        // more; the inner braces end those first. The name is used again on the next turn of the
        // loop.
        QSqlDatabase::removeDatabase("old");
        // Opening is what brings the file up to date. An empty setAside() then shows that the old
        // file was taken over and not replaced.
        HistoryDatabase db(file);
        EXPECT_TRUE(db.setAside().isEmpty()) << from;
        EXPECT_EQ(schema::version(db.db()), schema::current) << from;
        std::vector<CallRecord> calls = db.calls();
        if (from >= 1) {
            ASSERT_EQ(calls.size(), 1u) << from;
            EXPECT_EQ(calls[0].number, "0123");
            EXPECT_EQ(calls[0].outcome, Outcome::Busy);
        }
        // The added row has to survive from version 2 on; from versions 0 and 1 the table must
        // have been created, empty.
        EXPECT_EQ(db.blocks().size(), from >= 2 ? 1u : 0u) << from;
        CallRecord c = call(6, "0456");
        EXPECT_TRUE(db.addCall(c)) << from;
        // The fields are id, pattern, name, time added and number of calls blocked. The id is 0
        // until addBlock has stored the entry and filled it in.
        BlockEntry b{0, "0123", {}, 6, 0};
        QString why;
        EXPECT_TRUE(db.addBlock(b, why)) << from;
        db.markHeard("t,Ann,0123.wav", 7);
        EXPECT_EQ(db.heard(), QStringList{"t,Ann,0123.wav"}) << from;
    }
}

// The calls' ids are plain row ids: a file of the earlier layout keeps every row and its id,
// a new call's id is above every id kept, and a call committed alone appends its row's page and
// its index's to the log, not a page of ids handed out besides.
TEST(HistoryDatabase, CallIdsArePlainRowIdsKeptFromTheEarlierLayout) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(schema::migrate(db, 3));
        QSqlQuery q(db);
        // Id 12 is handed out and then deleted. Version 3 declares its ids AUTOINCREMENT and so
        // remembers 12, while plain row ids go by the highest row present, here 9. That is why the
        // new call's id is later compared with 9 and not with 12.
        for (const char* sql :
             {"INSERT INTO calls (id, started_ms, line, name, number, outcome, message_file, "
              "duration_ms) VALUES (5, 100, 'L', 'Ann', '0101', 'message', 'a.wav', 42)",
              "INSERT INTO calls (id, started_ms, number, outcome) VALUES (9, 100, '0202', 'busy')",
              "INSERT INTO calls (id, started_ms, number, outcome) VALUES (12, 50, '0303', 'busy')",
              "DELETE FROM calls WHERE id = 12"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase("old");

    HistoryDatabase db(file);
    ASSERT_TRUE(db.setAside().isEmpty());
    ASSERT_EQ(schema::version(db.db()), schema::current);
    const std::vector<CallRecord> kept = db.calls();
    ASSERT_EQ(kept.size(), 2u);
    // Both rows started at 100, so the start time cannot order them: of two equal times the higher
    // id comes first.
    EXPECT_EQ(kept[0].id, 9);
    EXPECT_EQ(kept[0].number, "0202");
    EXPECT_EQ(kept[1].id, 5);
    EXPECT_EQ(kept[1].line, "L");
    EXPECT_EQ(kept[1].name, "Ann");
    EXPECT_EQ(kept[1].outcome, Outcome::Message);
    EXPECT_EQ(kept[1].messageFile, "a.wav");
    EXPECT_EQ(kept[1].durationMs, 42);
    QSqlQuery q(db.db());
    ASSERT_TRUE(q.exec("SELECT count(*) FROM sqlite_master WHERE name = 'calls_started'") &&
                q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "the index is there";

    CallRecord next = call(200, "0404");
    ASSERT_TRUE(db.addCall(next));
    EXPECT_GT(next.id, 9);
    ASSERT_TRUE(q.exec("PRAGMA page_size") && q.next());
    // SQLite's write-ahead log stores a page as a frame, the page with a 24-byte header before it.
    // With pages of 4096 bytes a frame is 4120 bytes.
    const qint64 frameBytes = q.value(0).toLongLong() + 24;
    // Ends the read, so that no open statement holds on to a state of the log while the calls
    // below are written.
    q.finish();
    const QString wal = file + QStringLiteral("-wal");
    // Taken after one call has been added, so the log's own header and whatever the opening wrote
    // are already in the figure and do not count towards the calls below.
    const qint64 before = QFileInfo(wal).size();
    constexpr int alone = 20;
    for (int i = 0; i < alone; ++i) {
        CallRecord c = call(300 + i, QString::number(i));
        ASSERT_TRUE(db.addCall(c));
    }
    // With 4096-byte pages, 20 calls of two frames each add 40 * 4120 = 164800 bytes, which gives
    // 2.0. A third page in each commit would give 3.0. The limit of 2.5 leaves room for fewer than
    // 10 extra frames over the 20 calls, such as when a page fills up and splits.
    const double pagesPerCall =
        double(QFileInfo(wal).size() - before) / double(frameBytes) / double(alone);
    EXPECT_LT(pagesPerCall, 2.5) << "a page besides the row's and the index's";
    // Fewer than two pages for a call would mean that the calls had not been committed one by one,
    // or not to this log, and the upper limit would then prove nothing.
    EXPECT_GE(pagesPerCall, 2.0);
}

TEST(HistoryDatabase, AFileThatCannotBeUsedIsMovedAsideNamedInTheLogAndANewOneStarts) {
    QByteArray valid;
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("h.sqlite");
        {
            HistoryDatabase db(file);
            // 200 numbers of 500 digits make about 100000 bytes of text, enough to spread the
            // table over many pages.
            for (int i = 0; i < 200; ++i) {
                CallRecord c = call(i, QString(500, QLatin1Char('9')));
                db.addCall(c);
            }
        }
        // Read after the database has been closed: closing the last connection moves the log's
        // content into the main file, which therefore holds all the calls by itself.
        valid = contents(file);
    }
    // The damage below spares the first and the last 4096 bytes, so a file of 8192 bytes or less
    // would stay whole and the case would test nothing.
    ASSERT_GT(valid.size(), 8192);
    QByteArray torn = valid;
    // The pages' contents overwritten in the middle, the header left intact.
    for (qsizetype i = 4096; i < torn.size() - 4096; ++i) torn[i] = char(0xA5);
    // The first case's bytes are built with an explicit length of 16 because they contain zero
    // bytes, where a plain C string would end. Repeated 64 times they make a file of 1024 bytes.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool newer;  // made by a newer program rather than written here
    } cases[] = {
        {"not a database", QByteArray("RIFF\0\0\0\0WAVEfmt ", 16).repeated(64), false},
        {"damaged pages", torn, false},
        {"a newer version's", {}, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("history.sqlite");
        // This file is made through SQLite and is a sound database; its version number, 99, is the
        // one thing that keeps it from being used. The bytes of this case stay empty and are not
        // written.
        if (c.newer) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "newer");
                db.setDatabaseName(file);
                ASSERT_TRUE(db.open());
                QSqlQuery(db).exec("PRAGMA user_version = 99");
                db.close();
            }
            QSqlDatabase::removeDatabase("newer");
        } else {
            write(file, c.bytes);
        }
        // Taken before the database is opened, since opening moves the file away and puts a new
        // one in its place.
        const QByteArray before = contents(file);
        // Has to exist before the database does: the line naming the file set aside is logged
        // while it is being opened.
        HistoryLog log;
        HistoryDatabase db(file);
        ASSERT_FALSE(db.setAside().isEmpty()) << c.what;
        EXPECT_TRUE(db.onDisk()) << c.what;
        // setAside() is the path the old file was moved to, so its bytes can be compared with
        // those read before the opening.
        EXPECT_EQ(contents(db.setAside()), before) << c.what << ": nothing of it is lost";
        EXPECT_TRUE(db.setAside().startsWith(file + ".damaged-")) << c.what;
        EXPECT_TRUE(log.lines.join('\n').contains(db.setAside())) << c.what;
        CallRecord r = call(1, "0123");
        EXPECT_TRUE(db.addCall(r)) << c.what;
        EXPECT_EQ(db.calls().size(), 1u) << c.what;
    }
}

TEST(HistoryCrash, AWriterKilledWhileWritingLeavesAFileThatOpensWithItsCommittedCalls) {
    QTemporaryDir dir;
    const QString file = dir.filePath("history.sqlite");
    // All rounds use the same file, so the second and third writers continue on one that has
    // already been through a kill.
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(HISTORY_WRITER), {file});
        ASSERT_TRUE(writer.waitForStarted(30000));
        // Killed once it has committed a few hundred calls, in the middle of the next ones.
        qint64 committed = -1;
        QByteArray out;
        const QDeadlineTimer deadline(60000);
        // A turn waits up to a second for output and then looks at everything received so far. The
        // deadline keeps a writer that prints nothing from hanging the test.
        while (committed < 300 && !deadline.hasExpired()) {
            writer.waitForReadyRead(1000);
            out += writer.readAllStandardOutput();
            // The output may end inside a line, so the number is taken from the last line that is
            // complete. For "298\n299\n30" the last newline is at 7 and the one before it at 3;
            // the text from 4 to 7 is "299", and the unfinished "30" is left for the next turn.
            const qsizetype end = out.lastIndexOf('\n');
            // No newline yet gives -1: nothing complete has arrived.
            if (end <= 0) continue;
            // With a single complete line there is no earlier newline; the search gives -1 and the
            // start becomes 0.
            const qsizetype start = out.lastIndexOf('\n', end - 1) + 1;
            committed = out.mid(start, end - start).toLongLong();
        }
        ASSERT_GE(committed, 300);
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        // The writer must be gone before the file is opened here, or its locks could still be in
        // the way.
        writer.waitForFinished(30000);

        HistoryDatabase db(file);
        EXPECT_TRUE(db.setAside().isEmpty()) << round;
        const std::vector<CallRecord> calls = db.calls();
        // Each round starts its numbers at 0 again: the calls numbered 0 count the rounds.
        qsizetype highest = -1, zeros = 0;
        for (const CallRecord& c : calls) {
            if (c.number == "0") ++zeros;
            highest = std::max<qsizetype>(highest, c.number.toLongLong());
        }
        EXPECT_EQ(zeros, round + 1);
        // At least, not exactly: the writer goes on committing between the last line read here and
        // the kill.
        EXPECT_GE(highest, committed) << "every call reported committed is there";
    }
}

// A program killed while it brings a full history up to date leaves the file as it was before,
// every row in it, and the next start does the whole step.
TEST(HistoryCrash, AnUpdateOfTheLayoutKilledHalfwayLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    const QString file = dir.filePath("history.sqlite");
    const QString wal = file + QStringLiteral("-wal");
    // Many rows make the step long enough for the kill to land between its first megabyte of log
    // and its commit.
    constexpr qint64 rows = 200000;
    // A full history of the layout before.
    const auto makeOld = [&] {
        // The log and its shared-memory file go together with the database, as a log left from the
        // round before does not belong to the new file.
        for (const char* end : {"", "-wal", "-shm"}) QFile::remove(file + QLatin1String(end));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        // The journal mode is stored in the file, so the opener writes its step to a log whose
        // growth can be watched from outside.
        ASSERT_TRUE(QSqlQuery(db).exec("PRAGMA journal_mode=WAL"));
        ASSERT_TRUE(schema::migrate(db, 3));
        // One statement counts from 1 to 200000 and inserts the rows in a single commit. The ids
        // are the numbers themselves, so their sum is known: 200000 * 200001 / 2 = 20000100000,
        // which needs 64 bits.
        ASSERT_TRUE(QSqlQuery(db).exec(
            QStringLiteral("INSERT INTO calls (id, started_ms, name, number, outcome) WITH "
                           "RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                           "%1) SELECT i, i, 'Caller ' || i, i, 'busy' FROM n")
                .arg(rows)));
        db.close();
        // The variable is still in scope here, so it is emptied by hand before the connection is
        // removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("old");
        // Closing the last connection deletes the log. Whatever size it has later therefore comes
        // from the opener.
        ASSERT_FALSE(QFile::exists(wal));
    };
    // What the file holds, read without bringing it up to date.
    const auto look = [&](int& version, qint64& count, qint64& idSum, bool& sequenced) {
        // The results go back through references because an ASSERT can stand only in a function
        // returning void. Connecting with plain SQLite, not HistoryDatabase, is what leaves the
        // version untouched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "look");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        version = schema::version(db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT count(*), sum(id) FROM calls") && q.next());
        count = q.value(0).toLongLong();
        idSum = q.value(1).toLongLong();
        // sqlite_master keeps the text the table was created with, which tells the earlier layout
        // from the current one even if the version number were wrong.
        ASSERT_TRUE(q.exec("SELECT sql FROM sqlite_master WHERE name = 'calls'") && q.next());
        sequenced = q.value(0).toString().contains("AUTOINCREMENT");
        // Looks for tables beside calls whose names begin with it, as one being filled to take its
        // place would be.
        ASSERT_TRUE(q.exec("SELECT count(*) FROM sqlite_master WHERE name <> 'calls' AND "
                           "tbl_name LIKE 'calls%' AND type = 'table'") &&
                    q.next());
        EXPECT_EQ(q.value(0).toInt(), 0) << "no table of a step half done";
        q.finish();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("look");
    };

    // Killed once the step has written part of the new table to the log, before its commit.
    int caught = 0;
    // Whether the kill lands in time depends on the machine. A round in which the opener finished
    // first is repeated on a fresh old file, up to three rounds in all.
    for (int round = 0; round < 3 && caught == 0; ++round) {
        makeOld();
        QProcess opener;
        opener.start(QStringLiteral(HISTORY_WRITER), {file, QStringLiteral("--open")});
        ASSERT_TRUE(opener.waitForStarted(30000));
        const QDeadlineTimer deadline(60000);
        // Looks about every millisecond until the log has reached 1 MiB, the opener has ended or
        // the time is up. A log that does not exist yet counts as size 0.
        while (QFileInfo(wal).size() < 1024 * 1024 && opener.state() == QProcess::Running &&
               !deadline.hasExpired())
            opener.waitForFinished(1);
        // (One that has ended has no process id left: 0 would be this test's own group.)
        if (opener.state() == QProcess::Running && opener.processId() > 0)
            ::kill(static_cast<pid_t>(opener.processId()), SIGKILL);
        opener.waitForFinished(30000);
        int version = 0;
        qint64 count = 0, idSum = 0;
        bool sequenced = false;
        look(version, count, idSum, sequenced);
        // These hold whichever way the round went: the old table untouched, or the new one with
        // every row and id carried over.
        EXPECT_EQ(count, rows);
        EXPECT_EQ(idSum, rows * (rows + 1) / 2);
        // The version and the table's layout must change together, so the file is wholly the old
        // one or wholly the new one.
        ASSERT_TRUE(version == 3 || version == schema::current) << version;
        EXPECT_EQ(sequenced, version == 3);
        // Version 3 after the kill means the step had begun but not been committed. That adds 1
        // and ends the loop, so the file opened below is the one left by the kill.
        caught += version == 3;
    }
    EXPECT_EQ(caught, 1) << "never killed halfway";

    HistoryDatabase db(file);
    EXPECT_TRUE(db.setAside().isEmpty());
    EXPECT_EQ(schema::version(db.db()), schema::current);
    EXPECT_EQ(db.calls().size(), size_t(rows));
}

TEST(HistoryDatabase, KeepsAYearAndAtMostItsBound) {
    QTemporaryDir dir;
    constexpr qint64 day = 24LL * 3600 * 1000;
    // A fixed time, passed to prune, keeps the result independent of the clock. At 1000 days the
    // oldest call, 400 days back, still has a positive start time.
    const qint64 now = 1000 * day;
    HistoryDatabase db(dir.filePath("h.sqlite"), Retention{365, 3});
    // The ages test both limits. 400 and 366 days are past the 365 allowed; 364 days is within
    // them but is the fourth newest, and the bound is 3. The calls aged 1, 2 and 3 days remain,
    // newest first.
    for (const qint64 age : {400 * day, 366 * day, 364 * day, 3 * day, 2 * day, day}) {
        CallRecord c = call(now - age, QString::number(age / day));
        db.addCall(c);
    }
    db.prune(now);
    QStringList kept;
    for (const CallRecord& c : db.calls()) kept << c.number;
    EXPECT_EQ(kept, QStringList({"1", "2", "3"}));
    db.clearCalls();
    EXPECT_TRUE(db.calls().empty());
    // Calls recorded after the clearing are kept as before it.
    CallRecord after = call(now, QStringLiteral("0777"));
    EXPECT_TRUE(db.addCall(after));
    ASSERT_EQ(db.calls().size(), 1u);
    EXPECT_EQ(db.calls()[0].number, "0777");
    EXPECT_EQ(db.calls()[0].id, after.id);
}

// Every text column keeps what it was given, whatever its characters; a text not known (a null
// string) is kept as "", and a failed write is reported and costs the next call nothing.
TEST(HistoryDatabase, KeepsEachTextAsGivenAndRecoversFromAFailedWrite) {
    QTemporaryDir dir;
    HistoryDatabase db(dir.filePath("h.sqlite"));
    // The null and the empty string are separate cases that must read back alike. The last text
    // has a quote and a statement in it, which would break SQL put together by pasting text in.
    const QString texts[] = {QString(), QStringLiteral(""), QStringLiteral("Zoë Ångström"),
                             QString::fromUtf8("\xF0\x9F\x93\x9E 0123 \xE2\x80\x8F\xD7\xA9"),
                             QString(300, QChar(u'x')) + QStringLiteral("'; DROP TABLE calls; --")};
    qint64 t = 1000;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        // Each call starts later than the one before, so the front of the list is the one just
        // added.
        CallRecord c = call(++t, text, Outcome::Message);
        c.line = c.name = c.messageFile = text;
        ASSERT_TRUE(db.addCall(c));
        const CallRecord back = db.calls().front();
        EXPECT_EQ(back.id, c.id);
        for (const QString& got : {back.line, back.name, back.number, back.messageFile}) {
            EXPECT_EQ(got, text.isNull() ? QStringLiteral("") : text);
            EXPECT_FALSE(got.isNull());
        }
        // Asks SQLite for the stored type: a null string bound as it is would be stored as NULL,
        // which a plain read of the value could hide.
        QSqlQuery q(db.db());
        ASSERT_TRUE(
            q.exec(QStringLiteral("SELECT typeof(name) FROM calls WHERE id = %1").arg(c.id)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "text");
    }
    // A write that fails (a second connection holds the file past the wait) is logged; the
    // next one, once the file is free, is written.
    HistoryLog log;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
        other.setDatabaseName(dir.filePath("h.sqlite"));
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        // BEGIN IMMEDIATE takes the write lock at once, without having to change anything.
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
        // The wait for a lock is set per connection, so it has to be changed on the database's
        // own. With 0 the write fails at once.
        QSqlQuery(db.db()).exec(QStringLiteral("PRAGMA busy_timeout = 0"));
        CallRecord lost = call(++t, QStringLiteral("0111"));
        EXPECT_FALSE(db.addCall(lost));
        ASSERT_TRUE(hold.exec(QStringLiteral("ROLLBACK")));
        // The query refers to the connection too and has to let go of it before the connection is
        // closed and removed.
        hold = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase("holder");
    // The failed write must log exactly one line; "locked" comes from SQLite's own error text.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains(QLatin1String("locked"))) << log.lines[0].toStdString();
    CallRecord kept = call(++t, QStringLiteral("0222"));
    EXPECT_TRUE(db.addCall(kept));
    EXPECT_EQ(db.calls().front().number, "0222");
}

TEST(HistoryBlockList, ExactNumbersPrefixesAndWithheldNumbers) {
    BlockList list;
    // The last argument says whether calls with a withheld number, which arrive as an empty
    // string, are blocked.
    list.set({{1, "0301234", {}, 0, 0}, {2, "0900*", {}, 0, 0}}, false);
    struct Case {
        const char* number;
        std::optional<qint64> entry;
    } cases[] = {
        {"0301234", 1}, {"03012345", std::nullopt}, {"030123", std::nullopt}, {"0900", 2},
        {"09001", 2},   {"+49900", std::nullopt},   {"", std::nullopt},  // withheld, while those
                                                                         // are let through
    };
    // Without a star the whole number must be equal, so one digit more or less is no match.
    // "0900*" takes what begins with 0900, and that includes 0900 itself.
    for (const Case& c : cases) EXPECT_EQ(list.match(c.number), c.entry) << c.number;
    list.set({}, true);
    // -1 stands for a block by the withheld setting, where there is no entry whose id could be
    // given.
    EXPECT_EQ(list.match(""), -1);
    EXPECT_EQ(list.match("0301234"), std::nullopt);

    // A pattern needs something besides a star, and a star may stand only at its end. A refusal
    // has to come with a reason.
    for (const char* bad : {"", "  ", "*", "09*00", "*0900"}) {
        QString why;
        EXPECT_FALSE(blockPattern(bad, &why)) << bad;
        EXPECT_FALSE(why.isEmpty()) << bad;
    }
    EXPECT_EQ(blockPattern(" 0900* "), "0900*");
}

TEST(HistoryBlockList, EntriesAreKeptEditedAndRemovedAndADuplicateIsRefused) {
    QTemporaryDir dir;
    const QString file = dir.filePath("h.sqlite");
    qint64 id = 0;
    {
        HistoryDatabase db(file);
        BlockEntry a{0, " 0900* ", "Premium", 10, 0};
        QString why;
        ASSERT_TRUE(db.addBlock(a, why)) << why.toStdString();
        id = a.id;
        // addBlock writes the pattern back as it was stored, without the blanks around it.
        EXPECT_EQ(a.pattern, "0900*");
        // Equal to the first entry once that one's blanks are gone, so duplicates are judged by
        // the stored form.
        BlockEntry again{0, "0900*", {}, 11, 0};
        EXPECT_FALSE(db.addBlock(again, why));
        EXPECT_TRUE(why.contains("0900*")) << why.toStdString();
        BlockEntry bad{0, "*", {}, 12, 0};
        EXPECT_FALSE(db.addBlock(bad, why));
        db.countBlocked(id);
        db.setBlockWithheld(true);
    }
    // The first database is closed by now, so what is read here comes from the file.
    HistoryDatabase db(file);
    auto entries = db.blocks();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].pattern, "0900*");
    EXPECT_EQ(entries[0].name, "Premium");
    EXPECT_EQ(entries[0].addedMs, 10);
    EXPECT_EQ(entries[0].calls, 1);
    EXPECT_TRUE(db.blockWithheld());
    QString why;
    entries[0].pattern = "0901*";
    EXPECT_TRUE(db.updateBlock(entries[0], why));
    EXPECT_EQ(db.blocks().at(0).pattern, "0901*");
    db.removeBlock(id);
    EXPECT_TRUE(db.blocks().empty());
}

TEST(HistoryStore, RecordsOnItsThreadAndLoadsNewestFirst) {
    QTemporaryDir dir;
    // An hour ago is well within a year's retention by age.
    const qint64 t = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    {
        HistoryStore store(dir.path());
        QSignalSpy recorded(&store, &HistoryStore::recorded);
        // Calls are announced only after a load, so without this the spy would stay empty.
        store.loadCalls();
        CallRecord first = call(t + 1000, "0123", Outcome::Message);
        first.line = "Line 1";
        first.name = "Ann";
        first.messageFile = "2026-05-01 10.00.00,Ann,0123.wav";
        first.durationMs = 42000;
        store.record(first);
        // Recorded out of order on purpose, at 1, 3 and 2 seconds: the load must sort by start
        // time, giving 0999, 0456, 0123.
        store.record(call(t + 3000, "0999", Outcome::Blocked));
        store.record(call(t + 2000, "0456", Outcome::Busy));
        // Waits for the store's thread to finish what was asked of it; the spy has the signals
        // once this returns.
        store.flush();
        ASSERT_EQ(recorded.size(), 3);
        EXPECT_GT(recorded[0][0].value<CallRecord>().id, 0);
    }
    // The next run finds them, and every field as it was given.
    HistoryStore store(dir.path());
    QSignalSpy loaded(&store, &HistoryStore::callsLoaded);
    store.loadCalls();
    store.flush();
    ASSERT_EQ(loaded.size(), 1);
    // The vector is copied out, so it does not depend on the temporary shared pointer.
    const auto calls = *loaded[0][0].value<std::shared_ptr<const std::vector<CallRecord>>>();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].number, "0999");
    EXPECT_EQ(calls[1].number, "0456");
    const CallRecord& c = calls[2];
    EXPECT_EQ(c.startedMs, t + 1000);
    EXPECT_EQ(c.line, "Line 1");
    EXPECT_EQ(c.name, "Ann");
    EXPECT_EQ(c.number, "0123");
    EXPECT_EQ(c.outcome, Outcome::Message);
    EXPECT_EQ(c.messageFile, "2026-05-01 10.00.00,Ann,0123.wav");
    EXPECT_EQ(c.durationMs, 42000);

    QSignalSpy cleared(&store, &HistoryStore::cleared);
    store.clear();
    store.loadCalls();
    store.flush();
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_TRUE(loaded[1][0].value<std::shared_ptr<const std::vector<CallRecord>>>()->empty());
}

// Calls that pile up while the file is busy (another writer holds it; so does a flood of
// callers) cost one commit together, not one each, and a request between them keeps its place.
TEST(HistoryStore, CallsRecordedWhileItIsBusyShareOneCommitAndKeepTheirPlace) {
    QTemporaryDir dir;
    const qint64 t = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    HistoryStore store(dir.path());
    QSignalSpy recorded(&store, &HistoryStore::recorded);
    QSignalSpy loaded(&store, &HistoryStore::callsLoaded);
    // Starts the following of calls and gets the opening's own writes done before the log is
    // measured. It also makes loaded[0] the load of an empty history.
    store.loadCalls();
    store.flush();
    const QString wal = store.file() + QStringLiteral("-wal");
    // Forty commits of their own would add at least 40 frames to this size; the test allows fewer
    // than 20.
    const qint64 walBefore = QFileInfo(wal).size();
    constexpr int later = 40;
    qint64 frameBytes = 0;
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
        holder.setDatabaseName(store.file());
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        ASSERT_TRUE(q.exec("PRAGMA page_size") && q.next());
        frameBytes = q.value(0).toLongLong() + 24;
        // While this lock is held the store's thread cannot commit, so the requests below pile up
        // behind it.
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        // This call comes before the clearing, so it must be announced and yet be gone from the
        // load at the end. The 40 after the clearing must all remain, which fails if calls are
        // gathered across it.
        store.record(call(t, "0100"));
        store.clear();
        for (int i = 0; i < later; ++i) store.record(call(t + 1000 + i, QString::number(i)));
        store.loadCalls();
        ASSERT_TRUE(q.exec("ROLLBACK"));
        q.finish();
        holder.close();
    }
    QSqlDatabase::removeDatabase("holder");
    store.flush();

    ASSERT_EQ(recorded.size(), later + 1);
    EXPECT_EQ(recorded[0][0].value<CallRecord>().number, "0100");
    // The call before the clearing is at index 0, so index 40 holds the last of the later ones,
    // numbered 39.
    EXPECT_EQ(recorded[later][0].value<CallRecord>().number, QString::number(later - 1));
    EXPECT_GT(recorded[later][0].value<CallRecord>().id, 0);
    ASSERT_EQ(loaded.size(), 2);
    const auto calls = *loaded[1][0].value<std::shared_ptr<const std::vector<CallRecord>>>();
    ASSERT_EQ(calls.size(), size_t(later));
    EXPECT_EQ(calls.front().number, QString::number(later - 1));
    EXPECT_EQ(calls.back().number, "0");
    // A commit of one call appends at least one page to the log.
    EXPECT_LT((QFileInfo(wal).size() - walBefore) / frameBytes, later / 2);
}

// A call is announced only while somebody follows the calls (from a load until its release),
// each one written after that load: the thread that follows is woken for nothing else. A call
// the line refused is told of at once, followed or not.
TEST(HistoryStore, AnnouncesTheCallsOnlyWhileALoadIsFollowed) {
    QTemporaryDir dir;
    const qint64 t = QDateTime::currentMSecsSinceEpoch() - 3600 * 1000;
    HistoryStore store(dir.path());
    QSignalSpy recorded(&store, &HistoryStore::recorded);
    QSignalSpy loaded(&store, &HistoryStore::callsLoaded);
    QSignalSpy refused(&store, &HistoryStore::refused);
    const auto numbers = [&] {
        QStringList n;
        for (const QList<QVariant>& r : recorded) n << r[0].value<CallRecord>().number;
        return n;
    };
    store.record(call(t, "01"));
    store.flush();
    EXPECT_TRUE(recorded.isEmpty()) << "nobody follows";

    // The loads are counted: after the second one, one release still leaves a follower, so 04 is
    // announced, and the second release ends it before 05.
    store.loadCalls();
    store.record(call(t + 1, "02"));
    store.loadCalls();  // a second list
    store.record(call(t + 2, "03"));
    store.releaseCalls();
    store.record(call(t + 3, "04"));
    store.releaseCalls();
    store.record(call(t + 4, "05"));
    store.recordRefused(call(t + 5, "06", Outcome::RefusedOff), 0);
    store.flush();
    ASSERT_EQ(loaded.size(), 2);
    // A load holds the calls recorded before it and none asked for later: 01 for the first, 01 and
    // 02 for the second.
    EXPECT_EQ(loaded[0][0].value<std::shared_ptr<const std::vector<CallRecord>>>()->size(), 1u);
    EXPECT_EQ(loaded[1][0].value<std::shared_ptr<const std::vector<CallRecord>>>()->size(), 2u);
    EXPECT_EQ(numbers(), QStringList({"02", "03", "04"}));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0][0].value<CallRecord>().number, "06");
    // Every call is kept, announced or not.
    store.loadCalls();
    // The six are 01 to 06: the one nobody followed, the one after the last release and the
    // refused one are stored as well.
    store.flush();
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded[2][0].value<std::shared_ptr<const std::vector<CallRecord>>>()->size(), 6u);
}

}  // namespace
}  // namespace kestrin::history
