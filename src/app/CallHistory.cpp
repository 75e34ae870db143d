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
    // The missed calls are counted from the calls as they are handed to the store, the
    // machine's and those the line refused, so that no answer of the store is needed for them.
    connect(&machine, &frmMain::callEnded, this, &CallHistory::countMissed);
    connect(&store, &history::HistoryStore::refused, this, &CallHistory::countMissed);
    // Kept over the phone (key 9) once heard: it stays, heard.
    connect(&machine, &frmMain::messageKept, this, &CallHistory::markHeard);
    connect(&store, &history::HistoryStore::heardLoaded, this, [this](const QStringList& files) {
        // The marks are held against the messages once the folder has been listed (with any
        // made meanwhile).
        machine_.messageStore().whenListed(this, [this, files] {
            heard_.unite(QSet<QString>(files.begin(), files.end()));
            followFolder();
            emit heardChanged({});
        });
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
    // folder was not watched). Each mark is looked up in the store: a folder of thousands of
    // messages is not gone through unless a mark must go.
    bool gone = false;
    for (auto it = heard_.begin(); it != heard_.end();) {
        if (messages.contains(*it)) {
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
    // None known before the folder has been listed.
    if (!machine_.messageStore().listed()) return 0;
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

void CallHistory::countMissed(const history::CallRecord& call) {
    if (!isMissed(call.outcome)) return;
    ++missed_;
    emit missedChanged(missed_);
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
