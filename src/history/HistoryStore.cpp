#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <future>
#include <utility>

#include "history/HistoryGate.h"

namespace kestrin::history {

namespace {
// Pruning runs now and then, not at every call: one write stays one insert.
constexpr int pruneEvery = 256;
}  // namespace

HistoryStore::HistoryStore(const QString& programFolder, Retention retention, QObject* parent)
    : QObject(parent),
      file_(QDir(programFolder).filePath(fileName())),
      gate_(std::make_shared<HistoryGate>(*this)) {
    post([this, retention] {
        db_ = std::make_unique<HistoryDatabase>(file_, retention);
        db_->prune(QDateTime::currentMSecsSinceEpoch());
        publishBlocks();
    });
    thread_ = std::thread([this] { run(); });
}

HistoryStore::~HistoryStore() {
    gate_->detach();
    post([this] { db_.reset(); });
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool HistoryStore::mustWake() {
    return std::exchange(sleeping_, false);
}

void HistoryStore::post(std::function<void()> work) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        // Calls recorded after this job are written after it.
        openBatch_.reset();
        jobs_.push_back(std::move(work));
        wake = mustWake();
    }
    if (wake) wake_.notify_one();
}

void HistoryStore::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // Whoever queues work while this thread sleeps wakes it, once; work queued while it
            // is awake is taken here without a signal.
            while (!stopping_ && jobs_.empty()) {
                sleeping_ = true;
                wake_.wait(lock);
            }
            sleeping_ = false;
            // Stopping only once every job before it is done (the last one closes the file).
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

// The answers wait in a queue of their own, under the same lock as the jobs; a queued call of
// a slot by name (no data of ours in Qt's event) tells this object's thread to take them, one
// for as many answers as come before it runs. One that is gone by then takes its events with
// it, and the destructor waits for the thread, so nothing is posted after it. Any thread: the
// refused calls' answers come from the line's.
template <typename F>
void HistoryStore::answer(F signal) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        first = answers_.empty();
        answers_.push_back(std::move(signal));
    }
    if (first) QMetaObject::invokeMethod(this, "deliverAnswers", Qt::QueuedConnection);
}

void HistoryStore::deliverAnswers() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(answers_);
    }
    for (auto& a : ready) a();
}

// Calls that come while the database's thread is busy (a flood of callers, a slow disk) wait
// in one batch behind the job before them, and are written in one transaction: one commit for
// them all.
void HistoryStore::record(const CallRecord& call) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!openBatch_) {
            openBatch_ = std::make_shared<std::vector<CallRecord>>();
            jobs_.push_back([this, batch = openBatch_] { writeCalls(*batch); });
            wake = mustWake();
        }
        openBatch_->push_back(call);
    }
    if (wake) wake_.notify_one();
}

void HistoryStore::writeCalls(std::vector<CallRecord>& batch) {
    std::vector<CallRecord> calls;
    {
        std::lock_guard lock(mutex_);
        // Closed: a call recorded from now on starts a batch of its own.
        if (openBatch_.get() == &batch) openBatch_.reset();
        calls.swap(batch);
    }
    for (const CallRecord& call : db_->addCalls(std::move(calls))) {
        if (++sincePrune_ >= pruneEvery) {
            sincePrune_ = 0;
            db_->prune(call.startedMs);
        }
        // Nobody follows the calls: their rows are read whole when somebody asks for them.
        if (followers_ > 0) answer([this, call] { emit recorded(call); });
    }
}

void HistoryStore::recordRefused(const CallRecord& call, qint64 entryId) {
    answer([this, call] { emit refused(call); });
    if (entryId > 0)
        post([this, entryId] {
            db_->countBlocked(entryId);
            publishBlocks();
        });
    record(call);
}

// The list is read, and the following starts, in one job: a call written before it is in the
// list, one written after it is announced.
void HistoryStore::loadCalls() {
    post([this] {
        ++followers_;
        std::shared_ptr<const std::vector<CallRecord>> calls =
            std::make_shared<std::vector<CallRecord>>(db_->calls());
        answer([this, calls] { emit callsLoaded(calls); });
    });
}

void HistoryStore::releaseCalls() {
    post([this] {
        if (followers_ > 0) --followers_;
    });
}

void HistoryStore::clear() {
    post([this] {
        db_->clearCalls();
        answer([this] { emit cleared(); });
    });
}

void HistoryStore::publishBlocks() {
    std::vector<BlockEntry> entries = db_->blocks();
    const bool withheld = db_->blockWithheld();
    blockList_->set(entries, withheld);
    answer([this, entries = std::move(entries), withheld] {
        blocks_ = entries;
        blockWithheld_ = withheld;
        emit blocksChanged(entries, withheld);
    });
}

void HistoryStore::addBlock(const BlockEntry& entry) {
    post([this, given = entry] {
        BlockEntry entry = given;
        QString why;
        if (!db_->addBlock(entry, why)) {
            answer([this, why] { emit blockFailed(why); });
            return;
        }
        publishBlocks();
    });
}

void HistoryStore::updateBlock(const BlockEntry& entry) {
    post([this, entry] {
        QString why;
        if (!db_->updateBlock(entry, why)) answer([this, why] { emit blockFailed(why); });
        publishBlocks();
    });
}

void HistoryStore::removeBlock(qint64 id) {
    post([this, id] {
        db_->removeBlock(id);
        publishBlocks();
    });
}

void HistoryStore::setBlockWithheld(bool on) {
    post([this, on] {
        db_->setBlockWithheld(on);
        publishBlocks();
    });
}

void HistoryStore::loadHeard() {
    post([this] {
        const QStringList files = db_->heard();
        answer([this, files] { emit heardLoaded(files); });
    });
}

void HistoryStore::markHeard(const QString& file, qint64 atMs) {
    post([this, file, atMs] { db_->markHeard(file, atMs); });
}

void HistoryStore::forgetHeard(const QString& file) {
    post([this, file] { db_->forgetHeard(file); });
}

void HistoryStore::keepHeardOnly(const QStringList& present) {
    post([this, present] { db_->keepHeardOnly(present); });
}

void HistoryStore::flush() {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    post([&done] { done.set_value(); });
    finished.wait();
    deliverAnswers();
}

}  // namespace kestrin::history
