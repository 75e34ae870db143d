#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>

namespace kestrin::history {

namespace {
// Pruning runs now and then, not at every call: one write stays one insert.
constexpr int pruneEvery = 256;
}  // namespace

HistoryStore::HistoryStore(const QString& programFolder, Retention retention, QObject* parent)
    : QObject(parent), file_(QDir(programFolder).filePath(fileName())), worker_(new QObject) {
    thread_.setObjectName(QStringLiteral("history"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    post([this, retention] {
        db_ = std::make_unique<HistoryDatabase>(file_, retention);
        db_->prune(QDateTime::currentMSecsSinceEpoch());
    });
}

HistoryStore::~HistoryStore() {
    post([this] { db_.reset(); });
    thread_.quit();
    thread_.wait();
}

template <typename F>
void HistoryStore::post(F work) {
    QMetaObject::invokeMethod(worker_, std::move(work), Qt::QueuedConnection);
}

void HistoryStore::record(const CallRecord& call) {
    QPointer<HistoryStore> self(this);
    post([this, self, given = call] {
        CallRecord call = given;
        if (!db_->addCall(call)) return;
        if (++sincePrune_ >= pruneEvery) {
            sincePrune_ = 0;
            db_->prune(call.startedMs);
        }
        QMetaObject::invokeMethod(
            this,
            [self, call] {
                if (self) emit self->recorded(call);
            },
            Qt::QueuedConnection);
    });
}

void HistoryStore::loadCalls() {
    QPointer<HistoryStore> self(this);
    post([this, self] {
        auto calls = std::make_shared<std::vector<CallRecord>>(db_->calls());
        QMetaObject::invokeMethod(
            this,
            [self, calls] {
                if (self) emit self->callsLoaded(*calls);
            },
            Qt::QueuedConnection);
    });
}

void HistoryStore::clear() {
    QPointer<HistoryStore> self(this);
    post([this, self] {
        db_->clearCalls();
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self) emit self->cleared();
            },
            Qt::QueuedConnection);
    });
}

void HistoryStore::flush() {
    QMetaObject::invokeMethod(
        worker_, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(this);
}

}  // namespace kestrin::history
