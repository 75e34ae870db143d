#include "app/CallHistory.h"

#include <QStringList>

#include "app/frmMain.h"
#include "history/HistoryStore.h"
#include "messages/MessageStore.h"
#include "platform/desktop/WallClock.h"

namespace kestrin {

namespace {
CallHistory* current = nullptr;

bool isMissed(history::Outcome o) {
    using history::Outcome;
    return o == Outcome::NoMessage || o == Outcome::Busy || o == Outcome::RefusedOff;
}
}  // namespace

CallHistory::CallHistory(frmMain& machine, history::HistoryStore& store)
    : QObject(&machine), machine_(machine), store_(store) {
    connect(&machine, &frmMain::callEnded, &store, &history::HistoryStore::record);
    // Kept over the phone (key 9) once heard: it stays, heard.
    connect(&machine, &frmMain::messageKept, this, &CallHistory::markHeard);
    connect(&store, &history::HistoryStore::recorded, this,
            [this](const history::CallRecord& call) {
                if (!isMissed(call.outcome)) return;
                ++missed_;
                emit missedChanged(missed_);
            });
    connect(&store, &history::HistoryStore::heardLoaded, this, [this](const QStringList& files) {
        heard_ = QSet<QString>(files.begin(), files.end());
        followFolder();
        emit heardChanged({});
    });
    // A message that goes takes its mark with it.
    MessageStore& messages = machine.messageStore();
    connect(&messages, &MessageStore::aboutToRemove, this, [this, &messages](int row) {
        const QString file = messages.at(row).fileName;
        if (!heard_.remove(file)) return;
        --heardWaiting_;
        store_.forgetHeard(file);
    });
    connect(&messages, &MessageStore::inserted, this, [this, &messages](int row) {
        heardWaiting_ += heard_.contains(messages.at(row).fileName);
    });
    connect(&messages, &MessageStore::reset, this, &CallHistory::followFolder);
    store.loadHeard();
    current = this;
}

void CallHistory::followFolder() {
    MessageStore& messages = machine_.messageStore();
    // Marks of files that went unnoticed (while the program was not running, or while the
    // folder was not watched). Each mark is looked up in the store, so that no list of every
    // waiting message is made for the few marks that are: with thousands of messages its
    // pages would stay with the process.
    bool gone = false;
    for (auto it = heard_.begin(); it != heard_.end();) {
        if (messages.indexOf(*it) >= 0) {
            ++it;
            continue;
        }
        it = heard_.erase(it);
        gone = true;
    }
    heardWaiting_ = static_cast<int>(heard_.size());
    if (!gone) return;
    QStringList present;
    present.reserve(messages.count());
    for (const MessageEntry& e : messages.entries()) present << e.fileName;
    store_.keepHeardOnly(present);
}

int CallHistory::newCount() const {
    return machine_.messageStore().count() - heardWaiting_;
}

void CallHistory::markHeard(const QString& fileName) {
    if (heard_.contains(fileName)) return;
    heard_.insert(fileName);
    heardWaiting_ += machine_.messageStore().indexOf(fileName) >= 0;
    store_.markHeard(fileName, platform::desktop::currentDateTimeUtc().toMSecsSinceEpoch());
    emit heardChanged({fileName});
}

CallHistory::~CallHistory() {
    if (current == this) current = nullptr;
}

CallHistory* CallHistory::instance() {
    return current;
}

void CallHistory::seen() {
    if (missed_ == 0) return;
    missed_ = 0;
    emit missedChanged(0);
}

QString CallHistory::missedText() const {
    if (missed_ == 0) return {};
    return missed_ == 1 ? tr("1 missed call") : tr("%1 missed calls").arg(missed_);
}

}  // namespace kestrin
