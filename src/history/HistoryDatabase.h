#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "history/BlockList.h"
#include "history/CallInsert.h"
#include "history/CallRecord.h"

namespace kestrin::history {

// How much history is kept: calls older than `keepDays` go, and beyond `maxCalls` the oldest go.
struct Retention {
    int keepDays = 365;
    int maxCalls = 200000;
};

// The history database, one SQLite file, used from one thread (the one that made it).
//
// Opening brings an older file up to date (HistorySchema.h). A file that cannot be used (not a
// database, damaged, or from a newer version of the program) is never written over: it is moved
// aside under a name that says so, the log names it, and a new database starts in its place.
// The journal is a write-ahead log, so a process killed at any moment leaves a file that opens
// with every committed call in it.
class HistoryDatabase {
  public:
    explicit HistoryDatabase(QString file, Retention retention = {});
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    const QString& file() const { return file_; }
    // Where the unusable file found at opening was moved, "" when there was none.
    const QString& setAside() const { return setAside_; }
    // False only where not even a new file could be made (the calls are then kept in memory
    // for this run, and the log says why).
    bool onDisk() const { return onDisk_; }

    // Stores the call and gives it its id. False where the write failed (the log says why).
    bool addCall(CallRecord& call);
    // Stores the calls in one transaction; those written, with their ids. None where the
    // transaction could not be committed (the log says why).
    std::vector<CallRecord> addCalls(std::vector<CallRecord> calls);
    // Every call kept, newest first.
    std::vector<CallRecord> calls();
    void clearCalls();
    // Removes what the retention no longer keeps, as of `nowMs`.
    void prune(qint64 nowMs);

    // The block list, oldest entry first, and whether withheld numbers are blocked.
    std::vector<BlockEntry> blocks();
    bool blockWithheld();
    // Adds the entry and gives it its id; false, with the reason, where it cannot be added.
    bool addBlock(BlockEntry& entry, QString& why);
    bool updateBlock(const BlockEntry& entry, QString& why);
    void removeBlock(qint64 id);
    void setBlockWithheld(bool on);
    // One more call blocked by the entry.
    void countBlocked(qint64 id);

    // The messages (bare file names) heard to their end; every other message is new.
    QStringList heard();
    void markHeard(const QString& file, qint64 atMs);
    void forgetHeard(const QString& file);
    // Forgets the marks of every file not among `present` (the folder's messages now).
    void keepHeardOnly(const QStringList& present);

    QSqlDatabase& db() { return db_; }

  private:
    bool openFile(const QString& path, QString& why);
    void close();
    QString moveAside(const QString& why);

    QString file_;
    Retention retention_;
    QString connection_;
    QSqlDatabase db_;
    // The INSERT of a call, prepared once: SQLite would otherwise parse it for every call.
    std::optional<CallInsert> insertCall_;
    QString setAside_;
    bool onDisk_ = true;
};

}  // namespace kestrin::history
