/*
 * Writes call records through a single prepared SQLite statement that is bound, stepped and reset
 * for each row. The constructor borrows Qt's raw handle, so the connection must stay open as long
 * as this object lives.
 */
#include "history/CallInsert.h"

#include <sqlite3.h>
#include <QSqlDriver>
#include <QVariant>

#include <utility>

namespace kestrin::history {

namespace {

// A text column: "" for a null string too (the columns hold "" for "not known").
int bindText(sqlite3_stmt* statement, int column, const QString& s) {
    // SQLite binds a null pointer as NULL, so an empty text gets a real buffer with length 0.
    static const char16_t empty[] = u"";
    if (s.isEmpty()) return sqlite3_bind_text16(statement, column, empty, 0, SQLITE_STATIC);
    // The length is in bytes: ten characters give 20. SQLITE_STATIC makes no copy, so the string
    // must outlive the step.
    return sqlite3_bind_text16(statement, column, s.utf16(),
                               static_cast<int>(s.size() * sizeof(char16_t)), SQLITE_STATIC);
}

}  // namespace

CallInsert::CallInsert(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked first because the cast below reads the variant's raw data
    // unchecked.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        error_ = QStringLiteral("the connection is not SQLite's");
        return;
    }
    db_ = *static_cast<sqlite3* const*>(handle.constData());
    if (!db_) {
        error_ = QStringLiteral("the database is not open");
        return;
    }
    static const char sql[] =
        "INSERT INTO calls (started_ms, line, name, number, outcome, message_file, duration_ms) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v3(db_, sql, sizeof sql, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
        SQLITE_OK) {
        fail();
        // Leaves the pointer null, which is how `ready` and `insert` know that preparing failed.
        sqlite3_finalize(std::exchange(statement_, nullptr));
    }
}

CallInsert::~CallInsert() {
    sqlite3_finalize(statement_);
}

void CallInsert::fail() {
    error_ = QString::fromUtf8(sqlite3_errmsg(db_));
}

qint64 CallInsert::insert(const CallRecord& call) {
    if (!statement_) return -1;
    // Kept in a local because the binding points into it until the bindings are cleared.
    const QString outcome = outcomeKey(call.outcome);
    int rc = sqlite3_bind_int64(statement_, 1, call.startedMs);
    if (rc == SQLITE_OK) rc = bindText(statement_, 2, call.line);
    if (rc == SQLITE_OK) rc = bindText(statement_, 3, call.name);
    if (rc == SQLITE_OK) rc = bindText(statement_, 4, call.number);
    if (rc == SQLITE_OK) rc = bindText(statement_, 5, outcome);
    if (rc == SQLITE_OK) rc = bindText(statement_, 6, call.messageFile);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(statement_, 7, call.durationMs);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement_);
    // A failed bind skips all later steps and ends here as -1 too.
    const qint64 id = rc == SQLITE_DONE ? sqlite3_last_insert_rowid(db_) : -1;
    if (id < 0) fail();
    // The texts are the caller's: none stays bound once the row is written.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    return id;
}

}  // namespace kestrin::history
