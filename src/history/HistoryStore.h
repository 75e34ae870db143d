#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "history/CallRecord.h"
#include "history/HistoryDatabase.h"

namespace kestrin::history {

class HistoryGate;

// The call history of the program's folder, kept in its database by a thread of its own: a
// request made here returns at once, whatever the disk is doing, so neither a call nor the
// window ever waits for the database. Answers come back as signals on this object's thread, in
// the order asked.
//
// Made, used and destroyed on one thread (the GUI thread), but for record() and
// recordRefused(), which any thread may call while it lives; the destructor waits for what was
// asked before it to be written.
class HistoryStore : public QObject {
    Q_OBJECT
  public:
    // The database file's name in the program's folder.
    static QString fileName() { return QStringLiteral("history.sqlite"); }

    explicit HistoryStore(const QString& programFolder, Retention retention = {},
                          QObject* parent = nullptr);
    ~HistoryStore() override;

    // Stores the call. While the calls are followed (loadCalls()), recorded() follows with its
    // id; otherwise nothing answers, and this thread is not woken for it.
    void record(const CallRecord& call);
    // Every call, newest first, through callsLoaded(): the list is made on the database's
    // thread and handed over whole, never copied on this one. From then on each call written
    // after that list comes through recorded(), until the matching releaseCalls(); together
    // they give every call once.
    void loadCalls();
    // One loadCalls() no longer followed: once none is, recorded() stops.
    void releaseCalls();
    // Forgets every call; cleared() follows.
    void clear();
    // Waits until every request made so far is done, and their signals are delivered.
    void flush();

    // The block list as the call gate reads it; blocksChanged() follows every change of it
    // (and its first load), blockFailed() a change that could not be made.
    const std::shared_ptr<BlockList>& blockList() const { return blockList_; }
    // The call gate for the telephony service, serving this store's block list.
    const std::shared_ptr<HistoryGate>& gate() const { return gate_; }
    // The list as last announced (GUI thread).
    const std::vector<BlockEntry>& blocks() const { return blocks_; }
    bool blockWithheld() const { return blockWithheld_; }
    void addBlock(const BlockEntry& entry);
    void updateBlock(const BlockEntry& entry);
    void removeBlock(qint64 id);
    void setBlockWithheld(bool on);
    // A call the gate refused: its row, and for a blocked one, the count of the entry that
    // blocked it (`entryId`, 0 for none); refused() tells this object's thread of it. Any
    // thread (the line's that refused it), as long as this object lives.
    void recordRefused(const CallRecord& call, qint64 entryId);

    // The heard marks of the messages (HistoryDatabase::heard), through heardLoaded().
    void loadHeard();
    void markHeard(const QString& file, qint64 atMs);
    void forgetHeard(const QString& file);
    void keepHeardOnly(const QStringList& present);

    const QString& file() const { return file_; }

  signals:
    void recorded(const kestrin::history::CallRecord& call);
    // A call the gate refused, as it was handed to recordRefused() (before it is written).
    void refused(const kestrin::history::CallRecord& call);
    void callsLoaded(std::shared_ptr<const std::vector<kestrin::history::CallRecord>> calls);
    void cleared();
    void blocksChanged(const std::vector<kestrin::history::BlockEntry>& entries,
                       bool blockWithheld);
    void blockFailed(const QString& why);
    void heardLoaded(const QStringList& files);

  private:
    // Runs `work` on the database's thread, after what was posted before it.
    void post(std::function<void()> work);
    // With mutex_ held: whether the database's thread waits for work and must be woken for
    // what was just queued (true once per sleep: a thread already woken or busy takes it).
    bool mustWake();
    void run();
    // On the database's thread: the calls recorded into `batch` until now.
    void writeCalls(std::vector<CallRecord>& batch);
    // On the database's thread: the list read again, handed to the gate and announced.
    void publishBlocks();
    // On the database's thread: `emit`s on this object's thread, if it still exists.
    template <typename F>
    void answer(F signal);
    Q_INVOKABLE void deliverAnswers();

    QString file_;
    // The database's thread and its queue of work. A queue of its own rather than Qt events:
    // its lock is one the thread sanitizer sees, so the hand-over of each job is checked.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::deque<std::function<void()>> answers_;
    // The calls recorded since the last job was queued, written together by that job.
    std::shared_ptr<std::vector<CallRecord>> openBatch_;
    bool stopping_ = false;
    bool sleeping_ = false;
    std::thread thread_;
    // The database's thread's own: the file, and how many loadCalls() are followed.
    std::unique_ptr<HistoryDatabase> db_;
    int followers_ = 0;
    int sincePrune_ = 0;
    std::shared_ptr<BlockList> blockList_ = std::make_shared<BlockList>();
    std::shared_ptr<HistoryGate> gate_;
    std::vector<BlockEntry> blocks_;
    bool blockWithheld_ = false;
};

}  // namespace kestrin::history
