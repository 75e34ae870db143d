#pragma once

#include <QSqlDatabase>
#include <QString>

#include "history/CallRecord.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrin::history {

// The INSERT of a call, prepared once as SQLite's own statement on the connection Qt opened.
// Qt's positional binding makes a placeholder name, a variant and a bound-value list for each
// of a row's values, which together cost about as much as SQLite's own work for the row; here
// each value goes to SQLite as it is (the texts as Qt would pass them, in UTF-16). The
// statement joins whatever transaction the connection is in. Used from the connection's thread.
class CallInsert {
  public:
    // Prepares the statement; error() says why where it cannot be.
    explicit CallInsert(const QSqlDatabase& db);
    ~CallInsert();
    CallInsert(const CallInsert&) = delete;
    CallInsert& operator=(const CallInsert&) = delete;

    bool ready() const { return statement_ != nullptr; }
    // Writes the call; its new id, or -1 (error() says why).
    qint64 insert(const CallRecord& call);
    const QString& error() const { return error_; }

  private:
    void fail();

    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    QString error_;
};

}  // namespace kestrin::history
