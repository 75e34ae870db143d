/*
 * Keeps the call history, the block list and the marks of heard messages in one SQLite database.
 * The constructor tries the given file, then a fresh one in its place, and at last memory, so that
 * the program can go on without a usable file. Calls are written through a prepared CallInsert,
 * everything else through short-lived queries on the same connection. That connection belongs to
 * the thread that made it, by Qt's rule. The block entries here are the stored ones: a BlockList
 * in memory changes only when its own `set` is called.
 */
#include "history/HistoryDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <atomic>

#include "history/HistorySchema.h"

namespace kestrin::history {

namespace {

Q_LOGGING_CATEGORY(lcHistory, "kestrin.history", QtInfoMsg)

QString newConnectionName() {
    // Qt keeps connections in a registry by name, and adding a name again replaces the earlier
    // connection. The counter gives each object its own name, even when several are made on
    // different threads.
    static std::atomic<int> next{0};
    return QStringLiteral("kestrin-history-%1").arg(next++);
}

// The first row's first column of a statement, "" where it fails.
QString pragma(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) return {};
    return q.value(0).toString();
}

// Qt binds a null string as NULL; the columns hold "" for "not known".
QString text(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

// The 64-bit type matters where this is multiplied: 25 days are 2,160,000,000 ms, more than a
// 32-bit int holds.
constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

}  // namespace

HistoryDatabase::HistoryDatabase(QString file, Retention retention)
    : file_(std::move(file)), retention_(retention), connection_(newConnectionName()) {
    QString why;
    if (openFile(file_, why)) return;
    // Every reason `openFile` can give leads here, a newer version's file or a failed migration as
    // well as damage. The old file is renamed and not deleted.
    if (QFile::exists(file_)) setAside_ = moveAside(why);
    // A second try makes sense only when the path is now free. If the file could not be moved, it
    // would fail in the same way.
    if (!setAside_.isEmpty() || !QFile::exists(file_)) {
        if (openFile(file_, why)) return;
    }
    qCWarning(lcHistory).noquote()
        << QStringLiteral(
               "The call history cannot be kept in %1 (%2): it is kept in memory until "
               "the program ends.")
               .arg(file_, why);
    onDisk_ = false;
    openFile(QStringLiteral(":memory:"), why);
}

HistoryDatabase::~HistoryDatabase() {
    close();
}

// Each failure sets `why` and closes again, which frees the connection name for the next try and
// releases the file so that it can be renamed.
bool HistoryDatabase::openFile(const QString& path, QString& why) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db_.setDatabaseName(path);
    // A second writer (the program started twice on one folder) waits its turn.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db_.open()) {
        why = db_.lastError().text();
        close();
        return false;
    }
    // SQLite reads the file lazily: the check is what finds a file that is not a database.
    const QString check = pragma(db_, QStringLiteral("PRAGMA quick_check"));
    if (check != QLatin1String("ok")) {
        why = check.isEmpty() ? db_.lastError().text() : check;
        if (why.trimmed().isEmpty()) why = QStringLiteral("not a database");
        close();
        return false;
    }
    // Checked before the journal mode and the migration, both of which may write to the file: one
    // from a newer version is turned down before either can change it.
    const int version = schema::version(db_);
    if (version > schema::current) {
        why = QStringLiteral("written by a newer version (%1)").arg(version);
        close();
        return false;
    }
    // In a write-ahead log a commit is one append, and a kill at any moment leaves the file
    // whole; NORMAL syncs at checkpoints only, which loses no committed call to a killed process.
    if (path != QLatin1String(":memory:") &&
        pragma(db_, QStringLiteral("PRAGMA journal_mode=WAL")) != QLatin1String("wal")) {
        why = QStringLiteral("no write-ahead log");
        close();
        return false;
    }
    pragma(db_, QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (!schema::migrate(db_)) {
        why = QStringLiteral("cannot be brought up to version %1").arg(schema::current);
        close();
        return false;
    }
    return true;
}

void HistoryDatabase::close() {
    // The order matters. SQLite does not close a connection that still has an unfinalized
    // statement, so the prepared INSERT goes first. Then `db_` lets go of its copy, because Qt
    // warns when a connection is removed while a copy is still held.
    insertCall_.reset();
    if (db_.isValid()) db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_);
}

QString HistoryDatabase::moveAside(const QString& why) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::rename does not overwrite, so a free name is looked for: a second file set aside
    // within the same second gets "-2" at its end, the next "-3".
    QString target = QStringLiteral("%1.damaged-%2").arg(file_, stamp);
    for (int n = 2; QFile::exists(target); ++n)
        target = QStringLiteral("%1.damaged-%2-%3").arg(file_, stamp).arg(n);
    if (!QFile::rename(file_, target)) {
        qCWarning(lcHistory).noquote()
            << QStringLiteral("The history database %1 cannot be used (%2) nor moved aside.")
                   .arg(file_, why);
        return {};
    }
    // The log beside it belongs to it: it goes along; the shared-memory index is rebuilt.
    const QString wal = file_ + QStringLiteral("-wal");
    // SQLite finds a log by the database's name with "-wal" added. Renamed alike, it still belongs
    // to the old file; left behind, it would lie beside the new database of the same name.
    if (QFile::exists(wal)) QFile::rename(wal, target + QStringLiteral("-wal"));
    QFile::remove(file_ + QStringLiteral("-shm"));
    qCWarning(lcHistory).noquote()
        << QStringLiteral(
               "The history database %1 cannot be used (%2): it was moved aside as %3 "
               "and a new one started.")
               .arg(file_, why, target);
    return target;
}

// The statement is prepared at the first call and kept for later ones. `call.id` is set only when
// the row was written.
bool HistoryDatabase::addCall(CallRecord& call) {
    if (!insertCall_) {
        insertCall_.emplace(db_);
        if (!insertCall_->ready()) {
            qCWarning(lcHistory).noquote()
                << "A call could not be recorded:" << insertCall_->error();
            insertCall_.reset();
            return false;
        }
    }
    const qint64 id = insertCall_->insert(call);
    if (id < 0) {
        qCWarning(lcHistory).noquote() << "A call could not be recorded:" << insertCall_->error();
        // Prepared afresh next time, in case the statement itself is what failed.
        insertCall_.reset();
        return false;
    }
    call.id = id;
    return true;
}

std::vector<CallRecord> HistoryDatabase::addCalls(std::vector<CallRecord> calls) {
    // Several calls share one transaction, and so one commit. If it cannot be started, each call
    // commits by itself and the commit below is skipped.
    const bool together = calls.size() > 1 && db_.transaction();
    std::vector<CallRecord> written;
    written.reserve(calls.size());
    // A call that fails is left out while the others go on, so the result may be shorter than the
    // input.
    for (CallRecord& call : calls)
        if (addCall(call)) written.push_back(std::move(call));
    // Without the commit none of the rows is kept, so none is reported as written, though
    // `addCall` succeeded for them.
    if (together && !db_.commit()) {
        qCWarning(lcHistory).noquote() << "Calls could not be recorded:" << db_.lastError().text();
        db_.rollback();
        return {};
    }
    return written;
}

// Newest first, with the higher id first among calls of the same millisecond. A failed query gives
// an empty list, just as an empty table does.
std::vector<CallRecord> HistoryDatabase::calls() {
    std::vector<CallRecord> out;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, started_ms, line, name, number, outcome, message_file, "
                               "duration_ms FROM calls ORDER BY started_ms DESC, id DESC")))
        return out;
    while (q.next()) {
        CallRecord c;
        // A row of an outcome this version does not know (a newer program wrote it) is left out.
        if (!outcomeFromKey(q.value(5).toString(), c.outcome)) continue;
        c.id = q.value(0).toLongLong();
        c.startedMs = q.value(1).toLongLong();
        c.line = q.value(2).toString();
        c.name = q.value(3).toString();
        c.number = q.value(4).toString();
        c.messageFile = q.value(6).toString();
        c.durationMs = q.value(7).toLongLong();
        out.push_back(std::move(c));
    }
    return out;
}

void HistoryDatabase::clearCalls() {
    QSqlQuery q(db_);
    q.exec(QStringLiteral("DELETE FROM calls"));
}

// Prunes by age first and then by number, so the second limit counts only calls that are still
// young enough.
void HistoryDatabase::prune(qint64 nowMs) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM calls WHERE started_ms < ?"));
    // With 30 days to keep, the limit lies 2,592,000,000 ms before `nowMs`; a call exactly that
    // old stays.
    q.addBindValue(nowMs - retention_.keepDays * dayMs);
    q.exec();
    // The inner query skips the newest `maxCalls` rows and yields the rest: with 1000 allowed and
    // 1003 present, the three oldest go. SQLite takes an OFFSET only after a LIMIT, and -1 means
    // no limit.
    q.prepare(
        QStringLiteral("DELETE FROM calls WHERE id IN (SELECT id FROM calls ORDER BY "
                       "started_ms DESC, id DESC LIMIT -1 OFFSET ?)"));
    q.addBindValue(retention_.maxCalls);
    q.exec();
}

}  // namespace kestrin::history

namespace kestrin::history {

namespace {
const QString withheldKey = QStringLiteral("block-withheld");

// The owner's pattern as it is kept, or why it cannot be.
bool validPattern(BlockEntry& entry, QString& why) {
    const std::optional<QString> p = blockPattern(entry.pattern, &why);
    if (!p) return false;
    // The trimmed form is what gets stored, so spaces around a number cannot make it pass for a
    // different entry.
    entry.pattern = *p;
    return true;
}

bool duplicate(const QSqlQuery& q) {
    // Either sign is enough: the driver's error code, or the word in SQLite's message.
    return q.lastError().nativeErrorCode() == QLatin1String("2067") ||
           q.lastError().text().contains(QLatin1String("UNIQUE"));
}
}  // namespace

// Oldest first. BlockList::match takes the first hit, so if the list is handed on in this order,
// the older of two overlapping entries is the one named.
std::vector<BlockEntry> HistoryDatabase::blocks() {
    std::vector<BlockEntry> out;
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT id, pattern, name, added_ms, calls FROM blocked ORDER BY "
                               "added_ms, id")))
        return out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toLongLong(), q.value(4).toInt()});
    return out;
}

// A missing row or a failed query reads as false: withheld numbers are let through until the
// option is stored as "1".
bool HistoryDatabase::blockWithheld() {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT value FROM options WHERE key = ?"));
    q.addBindValue(withheldKey);
    return q.exec() && q.next() && q.value(0).toString() == QLatin1String("1");
}

// The caller's entry gets its pattern trimmed even if the insert then fails; its id and zeroed
// count are set only on success.
bool HistoryDatabase::addBlock(BlockEntry& entry, QString& why) {
    if (!validPattern(entry, why)) return false;
    QSqlQuery q(db_);
    q.prepare(
        QStringLiteral("INSERT INTO blocked (pattern, name, added_ms, calls) VALUES (?, ?, ?, 0)"));
    q.addBindValue(entry.pattern);
    q.addBindValue(text(entry.name));
    q.addBindValue(entry.addedMs);
    if (!q.exec()) {
        why = duplicate(q) ? QStringLiteral("%1 is on the list already.").arg(entry.pattern)
                           : q.lastError().text();
        return false;
    }
    entry.id = q.lastInsertId().toLongLong();
    entry.calls = 0;
    return true;
}

// Changes only the pattern and the name; the time added and the count of blocked calls stay. An id
// that is not in the table changes no row and still returns true.
bool HistoryDatabase::updateBlock(const BlockEntry& given, QString& why) {
    BlockEntry entry = given;
    if (!validPattern(entry, why)) return false;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("UPDATE blocked SET pattern = ?, name = ? WHERE id = ?"));
    q.addBindValue(entry.pattern);
    q.addBindValue(text(entry.name));
    q.addBindValue(entry.id);
    if (!q.exec()) {
        why = duplicate(q) ? QStringLiteral("%1 is on the list already.").arg(entry.pattern)
                           : q.lastError().text();
        return false;
    }
    return true;
}

void HistoryDatabase::removeBlock(qint64 id) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM blocked WHERE id = ?"));
    q.addBindValue(id);
    q.exec();
}

void HistoryDatabase::setBlockWithheld(bool on) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO options (key, value) VALUES (?, ?)"));
    q.addBindValue(withheldKey);
    q.addBindValue(on ? QStringLiteral("1") : QStringLiteral("0"));
    q.exec();
}

// The addition is done inside SQLite, so no count has to be read first. The -1 that
// BlockList::match gives for a withheld number fits no entry, so those calls are not counted.
void HistoryDatabase::countBlocked(qint64 id) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("UPDATE blocked SET calls = calls + 1 WHERE id = ?"));
    q.addBindValue(id);
    q.exec();
}

QStringList HistoryDatabase::heard() {
    QStringList out;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT file FROM heard"))) return out;
    while (q.next()) out << q.value(0).toString();
    return out;
}

void HistoryDatabase::markHeard(const QString& file, qint64 atMs) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO heard (file, heard_ms) VALUES (?, ?)"));
    q.addBindValue(file);
    q.addBindValue(atMs);
    q.exec();
}

void HistoryDatabase::forgetHeard(const QString& file) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM heard WHERE file = ?"));
    q.addBindValue(file);
    q.exec();
}

// Drops the marks of messages no longer present and adds none: with a, b and c marked and b, c and
// d present, only a's mark goes. An empty `present` clears them all.
void HistoryDatabase::keepHeardOnly(const QStringList& present) {
    const QSet<QString> keep(present.begin(), present.end());
    // One transaction turns the many single deletes into one commit.
    db_.transaction();
    // `heard` has read its whole list before the first delete, so no query is still running over
    // the table being changed.
    for (const QString& file : heard())
        if (!keep.contains(file)) forgetHeard(file);
    db_.commit();
}

}  // namespace kestrin::history
