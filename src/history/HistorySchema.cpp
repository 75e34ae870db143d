#include "history/HistorySchema.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <array>

namespace kestrin::history::schema {

namespace {

Q_LOGGING_CATEGORY(lcSchema, "kestrin.history")

// steps[i] takes a database from version i to version i + 1.
const std::array<QStringList, current> steps{{
    // 1: the calls.
    {QStringLiteral("CREATE TABLE calls ("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " started_ms INTEGER NOT NULL,"
                    " line TEXT NOT NULL DEFAULT '',"
                    " name TEXT NOT NULL DEFAULT '',"
                    " number TEXT NOT NULL DEFAULT '',"
                    " outcome TEXT NOT NULL,"
                    " message_file TEXT NOT NULL DEFAULT '',"
                    " duration_ms INTEGER NOT NULL DEFAULT 0)"),
     QStringLiteral("CREATE INDEX calls_started ON calls (started_ms)")},
    // 2: the block list, and the owner's choices about it.
    {QStringLiteral("CREATE TABLE blocked ("
                    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " pattern TEXT NOT NULL UNIQUE,"
                    " name TEXT NOT NULL DEFAULT '',"
                    " added_ms INTEGER NOT NULL,"
                    " calls INTEGER NOT NULL DEFAULT 0)"),
     QStringLiteral("CREATE TABLE options (key TEXT PRIMARY KEY, value TEXT NOT NULL)")},
    // 3: the messages heard to their end, by file name; any other message is new.
    {QStringLiteral("CREATE TABLE heard (file TEXT PRIMARY KEY, heard_ms INTEGER NOT NULL)")},
    // 4: the calls' ids are plain row ids, each row keeping its own: an AUTOINCREMENT id costs
    // every call a write of sqlite_sequence's page too. A new id is still above every id kept
    // (an id is used again only once its row and every later one are gone, and no id is kept
    // outside the table). SQLite cannot drop the keyword from a table, so the rows move to a
    // new one; the step is one transaction, so a file is either all of it or none.
    {QStringLiteral("CREATE TABLE calls_v4 ("
                    " id INTEGER PRIMARY KEY,"
                    " started_ms INTEGER NOT NULL,"
                    " line TEXT NOT NULL DEFAULT '',"
                    " name TEXT NOT NULL DEFAULT '',"
                    " number TEXT NOT NULL DEFAULT '',"
                    " outcome TEXT NOT NULL,"
                    " message_file TEXT NOT NULL DEFAULT '',"
                    " duration_ms INTEGER NOT NULL DEFAULT 0)"),
     QStringLiteral("INSERT INTO calls_v4 (id, started_ms, line, name, number, outcome, "
                    "message_file, duration_ms) SELECT id, started_ms, line, name, number, "
                    "outcome, message_file, duration_ms FROM calls ORDER BY id"),
     // Its index and its sqlite_sequence row go with it.
     QStringLiteral("DROP TABLE calls"), QStringLiteral("ALTER TABLE calls_v4 RENAME TO calls"),
     QStringLiteral("CREATE INDEX calls_started ON calls (started_ms)")},
}};

bool exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (q.exec(sql)) return true;
    qCWarning(lcSchema).noquote() << "History database:" << q.lastError().text();
    return false;
}

}  // namespace

int version(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) return -1;
    return q.value(0).toInt();
}

bool migrate(QSqlDatabase& db, int target) {
    int v = version(db);
    if (v < 0) return false;
    for (; v < target && v < current; ++v) {
        if (!db.transaction()) return false;
        bool ok = true;
        for (const QString& sql : steps[static_cast<size_t>(v)]) ok = ok && exec(db, sql);
        ok = ok && exec(db, QStringLiteral("PRAGMA user_version = %1").arg(v + 1));
        if (!ok || !db.commit()) {
            db.rollback();
            return false;
        }
    }
    return true;
}

}  // namespace kestrin::history::schema
